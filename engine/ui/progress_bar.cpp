/*
 * Draws a background box, a fill box over its left part sized by ratio(), and the rounded
 * percentage on top when asked. The setters clamp value_ into the range, which keeps ratio()
 * within 0 to 1.
 */
#include "engine/ui/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/label.h"

namespace engine::ui {

ProgressBar::ProgressBar(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::ignore); }

void ProgressBar::set_range(double min, double max) {
    min_ = min;
    // A maximum below the minimum collapses the range onto the minimum; std::clamp needs ordered
    // bounds.
    max_ = std::max(min, max);
    value_ = std::clamp(value_, min_, max_);
}

// NaN would pass through the clamp, so non-finite input becomes the minimum, even positive
// infinity.
void ProgressBar::set_value(double v) { value_ = std::isfinite(v) ? std::clamp(v, min_, max_) : min_; }

double ProgressBar::ratio() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0; }

void ProgressBar::draw(Canvas& canvas, float opacity) {
    const Rect& r = rect();
    const StyleBox* bg = theme_style_box("background");
    draw_style_box(canvas, bg ? *bg : StyleBox{.bg = {1, 1, 1, 0.2f}}, r, opacity);
    const StyleBox* fill = theme_style_box("fill");
    draw_style_box(canvas, fill ? *fill : StyleBox{.bg = {1, 1, 1, 0.9f}},
                   {r.x, r.y, r.width * static_cast<float>(ratio()), r.height}, opacity);
    if (!show_percentage_) return;
    // The longest result, "100 %", takes 6 of the 8 bytes with its terminator.
    std::snprintf(percent_, sizeof(percent_), "%d %%", static_cast<int>(std::lround(ratio() * 100.0)));
    const float size = theme_constant("font_size", Label::DEFAULT_SIZE);
    const FontMetrics fm = font().metrics(size);
    const Color c = theme_color("font_color", {1, 1, 1, 1});
    canvas.text(font(), {r.x + r.width * 0.5f, r.y + (r.height - fm.line_height) * 0.5f + fm.ascent}, percent_,
                {.size = size, .color = c.with_alpha(c.a * opacity), .align = TextAlign::centre});
}

}  // namespace engine::ui
