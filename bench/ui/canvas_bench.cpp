/*
 * Measures the 2D canvas on the CPU: a typical HUD frame, the shaping of one line of text, many
 * bordered panels, and the first raster of glyphs. The frame benchmarks record shapes between
 * begin_frame and build, and reuse one canvas and one draw list over their iterations. The glyph
 * benchmark does the opposite and starts from a new atlas at each pass, so that nothing is cached.
 * All the text goes through one shared font.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/ui/canvas.h"

namespace engine::ui {
namespace {

// The font is loaded at the first call and shared afterwards, so a benchmark whose first call is
// inside its timed loop pays for the load there.
const Font& sans() {
    static const Font font(DEFAULT_FONT_PATH);
    return font;
}

// A loading screen with the wallet panel over it: the kind of frame the HUD draws.
void hud_frame(Canvas& canvas, ImageId poster, render::CanvasDrawList& list) {
    static const glm::vec2 runner[] = {{100, 100}, {110, 120}, {104, 135}, {108, 137}};
    static const glm::vec2 panel[] = {{916, 20}, {1200, 20}, {1200, 82}, {900, 82}};
    canvas.begin_frame();
    canvas.set_layer(100);
    canvas.rect({0, 0, 1920, 1080}, {.fill = {0.043f, 0.047f, 0.055f, 1}});
    canvas.push_clip({0, 0, 1920, 1080});
    canvas.image(poster, {0, 0, 1920, 1080});
    canvas.pop_clip();
    canvas.rect({120, 980, 1680, 10}, {.fill = {1, 1, 1, 0.12f}, .radius = 3});
    canvas.rect({120, 980, 700, 10}, {.fill = {0.96f, 0.76f, 0.19f, 1}, .radius = 3});
    for (int i = 0; i < 6; ++i) canvas.polyline(runner, {.width = 3.6f, .color = {0.96f, 0.76f, 0.19f, 1}});
    canvas.circle({104, 95}, 4.6f, {0.96f, 0.76f, 0.19f, 1});
    canvas.text(sans(), {120, 800}, "BRUMALINE", {.size = 76});
    canvas.text(sans(), {120, 850}, "Nantes, à pied, en tram, en voiture", {.size = 24});
    canvas.text(sans(), {120, 960}, "Chargement des tuiles… 42 %", {.size = 22});
    canvas.text(sans(), {120, 1040}, "{interact} : monter dans un véhicule ou en descendre (voitures garées, vélos, tram)",
                {.size = 20});
    // The panel goes on layer 110, above the loading screen's 100.
    canvas.set_layer(110);
    canvas.polygon(panel, {0.075f, 0.082f, 0.096f, 0.8f});
    // The amount holds a narrow no-break space and a no-break space, and its outline adds work
    // beyond plain text.
    canvas.text(sans(), {960, 70}, "12\u202f345,67\u00a0€", {.size = 48, .outline_width = 4, .outline_color = {0, 0, 0, 0.9f}});
    canvas.build(list);
}

void BM_HudFrame(benchmark::State& state) {
    Canvas canvas;
    // 16 × 16 pixels of four bytes each; the frame stretches this small image over the screen.
    const std::vector<uint8_t> pixels(16 * 16 * 4, 200);
    const ImageId poster = canvas.add_image(16, 16, pixels);
    render::CanvasDrawList list;
    // One frame before timing lets the glyphs enter the atlas and the list grow to its size, so
    // the loop measures a settled frame.
    hud_frame(canvas, poster, list);
    for (auto _ : state) {
        hud_frame(canvas, poster, list);
        benchmark::DoNotOptimize(list.indices.data());
    }
    state.counters["vertices"] = static_cast<double>(list.vertices.size());
    state.counters["triangles"] = static_cast<double>(list.indices.size() / 3);
    state.counters["commands"] = static_cast<double>(list.commands.size());
}
BENCHMARK(BM_HudFrame);

void BM_ShapeLine(benchmark::State& state) {
    TextLayout layout;
    const std::string_view text = "« Le tram passe en priorité aux carrefours. » → Commerce, 3,50\u00a0€";
    for (auto _ : state) {
        layout.compute(sans(), text, {.size = 20});
        benchmark::DoNotOptimize(layout.glyphs().data());
    }
    // Items are glyphs, so the reported rate is glyphs shaped per second. The count comes from the
    // last layout, the text being the same each time.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(layout.glyphs().size()));
}
BENCHMARK(BM_ShapeLine);

void BM_RoundedPanels(benchmark::State& state) {
    Canvas canvas;
    render::CanvasDrawList list;
    const auto panels = state.range(0);
    for (auto _ : state) {
        canvas.begin_frame();
        for (int64_t i = 0; i < panels; ++i) {
            // Successive panels change layer, so the order of recording differs from the order of
            // layers.
            canvas.set_layer(static_cast<int>(i % 4));
            // Panels stand 40 to a row: number 41 lands at x = 40, y = 30. The 1,000 panels fill
            // 25 rows.
            canvas.rect({static_cast<float>(i % 40) * 40, static_cast<float>(i / 40) * 30, 36, 26},
                        {.fill = {0.1f, 0.1f, 0.1f, 0.9f}, .border = {1, 1, 1, 1}, .border_width = 2, .radius = 6});
        }
        canvas.build(list);
        benchmark::DoNotOptimize(list.indices.data());
    }
    state.SetItemsProcessed(state.iterations() * panels);
    state.counters["triangles"] = static_cast<double>(list.indices.size() / 3);
}
BENCHMARK(BM_RoundedPanels)->Arg(1000);

// First use of glyphs: raster by FreeType and packing into the atlas.
void BM_GlyphRasterAndPack(benchmark::State& state) {
    for (auto _ : state) {
        // A new atlas per iteration makes each lookup a first use; a kept one would return stored
        // glyphs.
        GlyphAtlas atlas;
        for (uint32_t glyph = 36; glyph < 136; ++glyph) benchmark::DoNotOptimize(atlas.glyph(sans(), glyph, 24, 0).x);
    }
    // Glyph indices 36 to 135 make 100 items per iteration.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_GlyphRasterAndPack);

}  // namespace
}  // namespace engine::ui
