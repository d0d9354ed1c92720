/*
 * Computes the loading screen's layout and draws it back to front. Each refresh takes the progress
 * into cached texts and advances the posters and tips; draw then paints from that state. The
 * background, posters and shade use window pixels, while the text, bar, runner and tips use layout
 * units under a scaling transform. The title is set by start, so that comes before the first draw.
 */
#include "src/ui/loading_presentation.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/utf8.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/ui/canvas.h"
#include "src/socle/game_info.h"
#include "src/ui/loading_progress.h"

namespace game {

namespace {

using engine::ui::Color;

constexpr Color TITLE_COLOUR{0.97f, 0.96f, 0.93f, 1.0f};
constexpr Color MUTED{0.78f, 0.78f, 0.75f, 1.0f};
constexpr float TITLE_SIZE = 76;
constexpr float SUBTITLE_SIZE = 26;
constexpr float SECTION_SIZE = 28;
constexpr float TIP_SIZE = 21;
constexpr float ROW_GAP = 14;

// Works on decoded code points rather than bytes, so accented letters are handled whole.
std::string upper(std::string_view s) {
    std::string out;
    for (const char32_t c : engine::utf8::decode(s)) engine::utf8::append(out, engine::utf8::to_upper(c));
    return out;
}

std::string trimmed(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

}  // namespace

LoadingLayout LoadingPresentation::layout(glm::vec2 screen) {
    LoadingLayout l;
    // A 2560 × 1440 window gives a scale of 1.333 and a layout of 1920 × 1080 units. A height of
    // zero keeps a scale of 1, which avoids dividing by zero.
    l.scale = screen.y > 0.0f ? screen.y / REF_H : 1.0f;
    l.size = screen / l.scale;
    const float w = l.size.x;
    const float h = l.size.y;
    l.block = {120.0f, h - 420.0f, w - 240.0f, 340.0f};
    // Rows are placed upwards from this edge, each from the one below, so changing one height
    // moves everything above it. For a height of 1080: bottom 1000, tip 970, bar 946, runner lane
    // 902, stage baseline 880, subtitle baseline 790, accent 746, title baseline 714.
    const float bottom = h - 80.0f;
    l.tip_top = bottom - 30.0f;
    l.bar = {l.block.x, l.tip_top - ROW_GAP - 10.0f, l.block.width, 10.0f};
    const float lane_top = l.bar.y - ROW_GAP - RUNNER_LANE;
    // The box starts at the lane's top and ends one unit inside the bar: 902 + 45 = 947 against a
    // bar top of 946.
    l.runner_box = {l.bar.x, l.bar.y - (RUNNER_LANE + ROW_GAP), l.bar.width, RUNNER_LANE + ROW_GAP + 1.0f};
    const float stage_bottom = lane_top - ROW_GAP;
    l.stage_baseline = stage_bottom - 8.0f;
    const float head_bottom = stage_bottom - 36.0f - ROW_GAP - 26.0f - ROW_GAP;
    l.subtitle_baseline = head_bottom - 8.0f;
    l.accent_top = head_bottom - 32.0f - ROW_GAP - 6.0f;
    l.title_baseline = l.accent_top - ROW_GAP - 18.0f;
    return l;
}

std::string LoadingPresentation::percent_text(double total) {
    // Rounding down keeps "100 %" for a total of at least 1: 0.999 still reads 99.
    return engine::format("%d %%", static_cast<int>(std::floor(std::clamp(total, 0.0, 1.0) * 100.0)));
}

std::string LoadingPresentation::stage_text(const LoadingProgress& progress) {
    if (progress.is_done()) return "Prêt";
    return std::string(LoadingProgress::label(progress.current())) + "…";
}

void LoadingPresentation::start(std::vector<engine::io::Json> posters, const std::filesystem::path& index,
                                const std::filesystem::path& fallback) {
    title_ = upper(GameInfo::display_name());
    posters_.start(std::move(posters), index, fallback);
}

void LoadingPresentation::refresh(double delta, const LoadingProgress& progress) {
    bar_ = progress.total();
    runner_.set_progress(bar_);
    // The texts change a few times in a run: they are rebuilt only then, not every frame.
    const int whole = static_cast<int>(std::floor(std::clamp(bar_, 0.0, 1.0) * 100.0));
    // The cached number starts at 0, matching the initial "0 %" text, so nothing is rebuilt until
    // the first whole percent.
    if (whole != shown_percent_) {
        shown_percent_ = whole;
        percent_ = percent_text(bar_);
    }
    // The finished state gets an id of its own, so reaching it counts as a stage change and the
    // label is rebuilt. Both sources must outlive this call because only a view is stored.
    const std::string_view current = progress.is_done() ? std::string_view("prêt") : progress.current();
    if (current != shown_stage_) {
        shown_stage_ = current;
        stage_ = stage_text(progress);
    }
    posters_.rotate_posters(delta);
    tips_.advance(delta);
}

void LoadingPresentation::draw(engine::ui::Canvas& canvas, glm::vec2 screen, float alpha, int64_t now_usec) {
    const LoadingLayout l = layout(screen);
    // An opaque base under the posters, so the screen is covered even when no poster has an image.
    // Its alpha follows the screen's own fade.
    canvas.rect({0, 0, screen.x, screen.y}, {.fill = GRAPHITE.with_alpha(alpha), .anti_aliased = false});
    posters_.draw(canvas, {0, 0, screen.x, screen.y}, alpha);
    // The shade: clear at the top, 0.55 at 45 % of the height, 0.95 at the bottom.
    // Bands meeting on whole pixels, so that none overlaps its neighbour.
    constexpr int BANDS = 48;
    // The two slopes meet at 0.55 when t is 0.45, so there is no visible step; halfway up the
    // first slope, at 0.225, the value is 0.275.
    const auto shade = [](float t) { return t < 0.45f ? 0.55f * t / 0.45f : 0.55f + 0.40f * (t - 0.45f) / 0.55f; };
    for (int i = 0; i < BANDS; ++i) {
        const float t0 = static_cast<float>(i) / BANDS;
        const float t1 = static_cast<float>(i + 1) / BANDS;
        const float y0 = std::round(t0 * screen.y);
        const float y1 = std::round(t1 * screen.y);
        // Each band is flat, with the mean of the shade at its two edges.
        const float a = 0.5f * (shade(t0) + shade(t1));
        canvas.rect({0, y0, screen.x, y1 - y0}, {.fill = GRAPHITE.with_alpha(a * alpha), .anti_aliased = false});
    }

    // Everything up to pop_transform is in layout units; window pixels used in here would be
    // scaled twice.
    canvas.push_transform(engine::ui::Transform2D::scaling({l.scale, l.scale}));
    const engine::ui::Font& bold = engine::CanvasItem::bold_font();
    const engine::ui::Font& regular = engine::CanvasItem::default_font();
    canvas.text(bold, {l.block.x, l.title_baseline}, title_, {.size = TITLE_SIZE, .color = TITLE_COLOUR.with_alpha(alpha)});
    canvas.rect({l.block.x, l.accent_top, 140, 6}, {.fill = ACCENT.with_alpha(alpha)});
    canvas.text(regular, {l.block.x, l.subtitle_baseline}, SUBTITLE, {.size = SUBTITLE_SIZE, .color = MUTED.with_alpha(alpha)});

    const Color white{1, 1, 1, alpha};
    canvas.text(regular, {l.block.x, l.stage_baseline}, stage_, {.size = SECTION_SIZE, .color = white});
    canvas.text(bold, {l.block.x + l.block.width, l.stage_baseline}, percent_,
                {.size = SECTION_SIZE, .color = white, .align = engine::ui::TextAlign::right});

    canvas.rect(l.bar, {.fill = {1, 1, 1, 0.12f * alpha}, .radius = 3});
    const float fill = static_cast<float>(std::clamp(bar_, 0.0, 1.0)) * l.bar.width;
    // The bar value is stored unclamped, so the width is clamped above; at zero there is nothing
    // to paint.
    if (fill > 0.0f) canvas.rect({l.bar.x, l.bar.y, fill, l.bar.height}, {.fill = ACCENT.with_alpha(alpha), .radius = 3});

    // The second argument is the distance from the box's left edge to the screen's right edge. In
    // a 1920-unit layout that is 1800, while the box is 1680 wide. The box is set before the tick
    // so that the figure moves within this frame's size.
    runner_.set_box({l.runner_box.width, l.runner_box.height}, l.size.x - l.runner_box.x);
    runner_.tick(now_usec);
    runner_.draw(canvas, {l.runner_box.x, l.runner_box.y}, alpha);

    draw_tip(canvas, {l.block.x, l.tip_top}, alpha);
    canvas.pop_transform();
}

void LoadingPresentation::draw_tip(engine::ui::Canvas& canvas, glm::vec2 origin, float alpha) {
    // Parsing happens only when the tip changes. The cached index starts at -1, which no tip has,
    // so the first draw parses.
    if (tip_parsed_ != tips_.index()) {
        tip_parts_ = LoadingTips::parse(LoadingTips::TIPS[static_cast<size_t>(tips_.index())]);
        // Spaces around the text are removed because the fixed gap of 7 units separates the parts
        // instead.
        for (TipPart& part : tip_parts_) part.text = trimmed(part.text);
        tip_parsed_ = tips_.index();
    }
    const engine::ui::Font& regular = engine::CanvasItem::default_font();
    const engine::ui::Font& bold = engine::CanvasItem::bold_font();
    const float baseline = origin.y + 22.0f;
    float x = origin.x;
    for (const TipPart& part : tip_parts_) {
        if (part.action.empty()) {
            // A part left blank by trimming is skipped, or it would add a second gap.
            if (part.text.empty()) continue;
            canvas.text(regular, {x, baseline}, part.text, {.size = TIP_SIZE, .color = MUTED.with_alpha(alpha)});
            x += regular.measure(part.text, TIP_SIZE).width + 7.0f;
            continue;
        }
        // A key capsule: the key's name in a rounded, outlined box.
        const float w = bold.measure(part.glyph, TIP_SIZE - 3).width + 18.0f;
        canvas.rect({x, origin.y, w, 30.0f}, {.fill = {1, 1, 1, 0.10f * alpha}, .border = {1, 1, 1, 0.55f * alpha},
                                              .border_width = 1.5f, .radius = 6});
        canvas.text(bold, {x + 9.0f, baseline - 1.0f}, part.glyph, {.size = TIP_SIZE - 3, .color = {1, 1, 1, alpha}});
        x += w + 7.0f;
    }
}

}  // namespace game
