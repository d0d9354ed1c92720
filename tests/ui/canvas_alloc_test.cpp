// A warm frame must not allocate: this program counts every operator new made while one runs.

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/canvas.h"
#include "tests/support/allocation_counter.h"

namespace engine::ui {
namespace {

// The point lists are plain static arrays and the draw list comes from the caller, so the function
// adds no vector of its own to the count being measured. What it draws depends on nothing but its
// arguments, so each call with the same ones asks the canvas for the same work; a text or shape
// that varied from call to call would spoil the comparison below.
void draw_frame(Canvas& canvas, const Font& font, ImageId picture, ShaderId map, render::CanvasDrawList& list) {
    static const glm::vec2 notch[] = {{0, 0}, {40, 0}, {40, 30}, {20, 15}, {0, 30}};
    static const Color fading[] = {{1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 0}, {1, 1, 0, 1}};
    static const glm::vec2 runner[] = {{100, 100}, {110, 120}, {104, 135}, {108, 137}};
    canvas.begin_frame();
    canvas.set_layer(100);
    canvas.rect({0, 0, 1280, 720}, {.fill = {0.043f, 0.047f, 0.055f, 1}});
    canvas.push_clip({0, 0, 1280, 600});
    canvas.image(picture, {0, 0, 1280, 600}, {0.1f, 0, 0.8f, 1}, {1, 1, 1, 0.5f});
    canvas.pop_clip();
    canvas.rect({120, 640, 1040, 10}, {.fill = {1, 1, 1, 0.12f}, .radius = 3});
    canvas.rect({120, 640, 400, 10}, {.fill = {0.96f, 0.76f, 0.19f, 1}, .radius = 3});
    canvas.rect({900, 20, 300, 62}, {.fill = {0, 0, 0, 0.8f}, .border = {1, 1, 1, 1}, .border_width = 2, .radius = 8});
    canvas.polyline(runner, {.width = 3.6f, .color = {0.96f, 0.76f, 0.19f, 1}});
    canvas.circle({104, 95}, 4.6f, {0.96f, 0.76f, 0.19f, 1});
    canvas.polygon(notch, {0.2f, 0.4f, 0.8f, 1});
    (void)canvas.set_shader_param(map, "night", 0.4f);
    canvas.shader_rect(map, {20, 500, 200, 200});
    canvas.polyline(runner, {.width = 4, .color = {0.96f, 0.76f, 0.19f, 1}, .outline_width = 1.5f});
    canvas.polyline(runner, fading, {.width = 4, .outline_width = 1.5f});
    canvas.arc({120, 600}, 90, -1.0f, 2.5f, {.width = 3, .color = {1, 1, 1, 1}});
    canvas.text(font, {300, 300}, "88:01", {.size = 30, .tabular_digits = true});
    canvas.set_layer(101);
    canvas.push_transform(Transform2D::scaling({1.14f, 1.14f}, {1050, 50}));
    canvas.text(font, {920, 65}, "12\u202f345,67\u00a0€", {.size = 48, .outline_width = 4, .outline_color = {0, 0, 0, 0.9f}});
    canvas.pop_transform();
    canvas.text(font, {120, 620}, "Chargement des tuiles… 42 %", {.size = 22});
    canvas.text(font, {120, 700}, "« Le tram passe en priorité aux carrefours. » ▶ ✕ ↺ − →",
                {.size = 18, .wrap_width = 300, .align = TextAlign::centre});
    (void)font.measure("Chargement des tuiles… 42 %", 22);
    canvas.build(list);
}

TEST(CanvasAllocation, WarmFramesDoNotAllocate) {
    Font font(DEFAULT_FONT_PATH);
    Canvas canvas;
    const std::vector<uint8_t> pixels(64 * 32 * 4, 128);
    const ImageId picture = canvas.add_image(64, 32, pixels);
    const render::CanvasShaderParam params[] = {{"index", 0}, {"night", 1}};
    const ShaderId map = canvas.add_shader("carte", "vec4 shade(vec2 uv, vec4 c) { return c; }", params);
    (void)canvas.set_shader_image(map, "index", canvas.add_index_image(4, 4, std::vector<uint8_t>(16, 0)));
    render::CanvasDrawList list;
    // Two frames fill the canvas, the font and the list before anything is counted, so that the
    // third finds its storage already grown.
    draw_frame(canvas, font, picture, map, list);
    draw_frame(canvas, font, picture, map, list);
    // Kept to prove that the counted frame did the full work: a frame that drew less could also
    // pass for one that allocates nothing.
    const size_t indices = list.indices.size();

    // Only draw_frame may stand between the two readings, since the counter takes in whatever else
    // allocates.
    const long before = test_support::allocation_count();
    draw_frame(canvas, font, picture, map, list);
    EXPECT_EQ(test_support::allocation_count(), before);
    EXPECT_EQ(list.indices.size(), indices);
    EXPECT_GE(list.commands.size(), 3u);
}

}  // namespace
}  // namespace engine::ui

namespace engine::ui {
namespace {

// A text that changes as it runs draws new glyphs; warmed beforehand, they cost nothing.
TEST(CanvasAllocation, GlyphsWarmedBeforehandDrawWithoutAllocating) {
    Font font(DEFAULT_FONT_PATH);
    const TextStyle style{.size = 27, .outline_width = 3, .outline_color = {0, 0, 0, 1}};
    render::CanvasDrawList list;
    const auto frame = [&](Canvas& canvas, const char* shown) {
        canvas.begin_frame();
        canvas.text(font, {10, 40}, shown, style);
        canvas.build(list);
    };
    // Each case gets a fresh canvas, so the glyphs of one do not help the other, while the font
    // and the list are shared. The cold case runs first and has already grown the list when the
    // warmed case is counted.
    for (const bool warmed : {false, true}) {
        Canvas canvas;
        // The style is the very one used for drawing, size and outline included, and the
        // characters cover all that both texts show.
        if (warmed) canvas.warm_glyphs(font, "0123456789 h", style);
        // These frames settle everything but the new digits: "12 h 47" has the length of "12 h 30"
        // and differs by 4 and 7 alone.
        frame(canvas, "12 h 30");
        frame(canvas, "12 h 30");
        const long before = test_support::allocation_count();
        frame(canvas, "12 h 47");  // two digits not drawn yet
        const long grown = test_support::allocation_count() - before;
        if (warmed) {
            EXPECT_EQ(grown, 0);
        } else {
            EXPECT_GT(grown, 0) << "a new glyph grows the atlas: the warmed case proves nothing otherwise";
        }
    }
}

}  // namespace
}  // namespace engine::ui
