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

}  // namespace
}  // namespace engine::render
