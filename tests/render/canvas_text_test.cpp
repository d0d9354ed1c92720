// Text from the 2D canvas reaches the screen where it was laid out: the glyph atlas (a
// coverage image) goes through the renderer's canvas overlay.

#include <gtest/gtest.h>

#include "engine/render/render_server.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "tests/render/gl_fixture.h"

namespace engine::render {
namespace {

using testing::GlScene;

struct Box {
    int x0, y0, x1, y1;
};

// Pixels in the box whose channels pass `test`.
template <typename Test>
int count(const Image& image, Box box, Test test) {
    int n = 0;
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, image.height); ++y) {
        for (int x = std::max(box.x0, 0); x < std::min(box.x1, image.width); ++x) {
            const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            if (test(p[0], p[1], p[2])) ++n;
        }
    }
    return n;
}

TEST_F(GlScene, LabelTextShowsWhereItWasDrawn) {
    ui::Font font(ui::DEFAULT_FONT_PATH);
    if (!font.valid()) GTEST_SKIP() << "police DejaVu absente";
    ui::Canvas canvas;
    canvas.begin_frame();
    ui::TextStyle white;
    white.size = 28;
    canvas.text(font, {20, 50}, "Brumaline", white);
    ui::TextStyle red = white;
    red.color = {1, 0, 0, 1};
    canvas.text(font, {40, 140}, "Île de Nantes", red);
    CanvasDrawList list;
    canvas.build(list);
    server->set_canvas(&list);
    const Image image = frame();
    server->set_canvas(nullptr);

    const ui::TextMetrics first = font.measure("Brumaline", 28);
    const Box first_box{20, int(50 - first.ascent), int(20 + first.width) + 1, int(50 - first.ascent + first.height) + 1};
    const auto bright = [](uint8_t r, uint8_t g, uint8_t b) { return r > 128 && g > 128 && b > 128; };
    const auto reddish = [](uint8_t r, uint8_t g, uint8_t b) { return r > 128 && g < 40 && b < 40; };
    const int area = (first_box.x1 - first_box.x0) * (first_box.y1 - first_box.y0);
    // Glyph strokes cover a good share of their box, and nothing is drawn between the labels.
    EXPECT_GT(count(image, first_box, bright), area / 12);
    EXPECT_EQ(count(image, first_box, reddish), 0);
    EXPECT_EQ(count(image, {0, 70, testing::WIDTH, 105}, bright) + count(image, {0, 70, testing::WIDTH, 105}, reddish), 0);
    const ui::TextMetrics second = font.measure("Île de Nantes", 28);
    const Box second_box{40, int(140 - second.ascent), int(40 + second.width) + 1, int(140 - second.ascent + second.height) + 1};
    EXPECT_GT(count(image, second_box, reddish), area / 12);
    EXPECT_EQ(count(image, second_box, bright), 0);
}

// Draws what `record` puts on the canvas and returns the image (black where nothing is drawn).
template <typename Record>
Image drawn(RenderServer& server, Record record) {
    ui::Canvas canvas;
    canvas.begin_frame();
    record(canvas);
    CanvasDrawList list;
    canvas.build(list);
    server.set_canvas(&list);
    server.draw();
    Image image = server.viewport_get_image(server.main_viewport());
    server.set_canvas(nullptr);
    return image;
}

glm::ivec3 rgb_at(const Image& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

TEST_F(GlScene, OutlinedLinesKeepTheWholeOutlineUnderTheWholeStroke) {
    // A line that crosses itself: at the crossing the stroke shows, never the outline.
    const glm::vec2 cross[] = {{20, 40}, {120, 40}, {120, 100}, {70, 100}, {70, 10}};
    const ui::LineStyle red{.width = 6, .color = {1, 0, 0, 1}, .anti_aliased = false, .outline_width = 4,
                            .outline_color = {0, 0, 1, 1}};
    // A colour per point: the outline takes each point's opacity, clear at the last point.
    const glm::vec2 fading[] = {{160, 40}, {300, 40}};
    const ui::Color fade[] = {{0, 1, 0, 1}, {0, 1, 0, 0}};
    const Image image = drawn(*server, [&](ui::Canvas& c) {
        c.polyline(cross, red);
        c.polyline(fading, fade, {.width = 6, .anti_aliased = false, .outline_width = 4, .outline_color = {0, 0, 1, 1}});
    });
    ASSERT_FALSE(image.is_empty());
    EXPECT_EQ(rgb_at(image, 45, 40), glm::ivec3(255, 0, 0));   // on the stroke
    EXPECT_EQ(rgb_at(image, 45, 45), glm::ivec3(0, 0, 255));   // 5 px off: in the outline (3 + 4 px)
    EXPECT_EQ(rgb_at(image, 45, 49), glm::ivec3(0, 0, 0));     // 9 px off: beyond it
    EXPECT_EQ(rgb_at(image, 70, 40), glm::ivec3(255, 0, 0));   // the crossing
    EXPECT_EQ(rgb_at(image, 70, 44), glm::ivec3(255, 0, 0));   // along the crossing stroke
    const glm::ivec3 near_start = rgb_at(image, 165, 45), near_end = rgb_at(image, 295, 45);
    EXPECT_GT(near_start.b, 200);
    EXPECT_LT(near_end.b, 30);
}

TEST_F(GlScene, ArcsRunClockwiseOnTheScreenBetweenTheirAngles) {
    const float pi = 3.14159265f;
    const ui::LineStyle white{.width = 4, .color = {1, 1, 1, 1}};
    const Image image = drawn(*server, [&](ui::Canvas& c) {
        c.arc({80, 90}, 50, 0, pi / 2, white);                  // east round to south (y down)
        c.arc({220, 90}, 50, pi, pi + 2 * pi + 1, white);       // more than a turn: a whole ring
    });
    ASSERT_FALSE(image.is_empty());
    const auto lit = [&](int x, int y) { return rgb_at(image, x, y).r > 200; };
    EXPECT_TRUE(lit(130, 90));   // east
    EXPECT_TRUE(lit(80, 140));   // south
    EXPECT_TRUE(lit(80 + 35, 90 + 35));  // between them, on the circle
    EXPECT_FALSE(lit(80, 40));   // north: outside the sweep
    EXPECT_FALSE(lit(30, 90));   // west
    EXPECT_FALSE(lit(80 + 25, 90 + 25));  // inside the circle
    for (const glm::ivec2 p : {glm::ivec2(270, 90), glm::ivec2(220, 140), glm::ivec2(170, 90), glm::ivec2(220, 40)}) {
        EXPECT_TRUE(lit(p.x, p.y)) << p.x << "," << p.y;
    }
}

TEST_F(GlScene, TabularDigitsLineFiguresUpAndLeaveOtherTextAlone) {
    ui::Font font(ui::DEFAULT_FONT_PATH);
    if (!font.valid()) GTEST_SKIP() << "police DejaVu absente";
    ui::TextStyle plain;
    plain.size = 40;
    ui::TextStyle tabular = plain;
    tabular.tabular_digits = true;
    // Columns lit in a band of rows.
    const auto columns = [](const Image& image, int y0, int y1) {
        std::vector<int> lit;
        for (int x = 0; x < image.width; ++x) {
            for (int y = y0; y < y1; ++y) {
                if (rgb_at(image, x, y).r > 128) {
                    lit.push_back(x);
                    break;
                }
            }
        }
        return lit;
    };
    const Image image = drawn(*server, [&](ui::Canvas& c) {
        c.text(font, {10, 50}, "11:10", tabular);
        c.text(font, {10, 110}, "88:88", tabular);
        c.text(font, {10, 170}, "11:10", plain);
    });
    ASSERT_FALSE(image.is_empty());
    const std::vector<int> ones = columns(image, 15, 55), eights = columns(image, 75, 115), plain_ones = columns(image, 135, 175);
    ASSERT_FALSE(ones.empty());
    ASSERT_FALSE(eights.empty());
    // The last digit's cell ends where the other figure's does, within its glyph's side bearing.
    EXPECT_NEAR(ones.back(), eights.back(), 4);
    // DejaVu's figures are tabular already: the option moves nothing in them.
    EXPECT_EQ(ones, plain_ones);
}

}  // namespace
}  // namespace engine::render
