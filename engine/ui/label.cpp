/*
 * Shows a text on one or more lines, with optional wrapping, capitals, outline and line limit.
 * set_text() prepares shown_, the string that is measured and drawn, and marks the measurements
 * stale. measure() refreshes them on demand, so the sizing methods and draw() call it before
 * reading metrics_, lines_ or line_height_.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/utf8.h"

namespace engine::ui {

Label::Label(std::string text, std::string name) : Control(std::move(name)) {
    set_mouse_filter(MouseFilter::ignore);
    set_text(std::move(text));
}

void Label::set_text(std::string text) {
    // The dirty test lets set_uppercase() pass the same text again and still have shown_ rebuilt.
    if (text == text_ && !dirty_) return;
    text_ = std::move(text);
    if (uppercase_) {
        shown_.clear();
        size_t i = 0;
        while (i < text_.size()) {
            size_t next = i;
            utf8::append(shown_, utf8::to_upper(utf8::decode_at(text_, i, next)));
            // Steps at least one byte if decoding did not advance, so the loop always ends.
            i = next > i ? next : i + 1;
        }
    } else {
        shown_ = text_;
    }
    dirty_ = true;
}

void Label::set_uppercase(bool on) {
    if (uppercase_ == on) return;
    uppercase_ = on;
    // Set before set_text(), which would otherwise return early on the unchanged text.
    dirty_ = true;
    std::string t = text_;
    set_text(std::move(t));
}

void Label::measure(float width) const {
    const float size = size_px();
    // Kept at 1 or more, because 0 stands for no wrapping.
    const float wrap = wrap_ ? std::max(1.0f, width) : 0.0f;
    // The width counts only when wrapping, so resizing an unwrapped label does not measure it
    // again.
    if (!dirty_ && measured_size_ == size && (!wrap_ || measured_width_ == wrap)) return;
    dirty_ = false;
    measured_size_ = size;
    measured_width_ = wrap;
    const Font& f = font();
    line_height_ = f.metrics(size).line_height;
    if (shown_.empty()) {
        metrics_ = {};
        lines_ = 0;
        return;
    }
    metrics_ = f.measure(shown_, TextLayoutSettings{.size = size, .wrap_width = wrap});
    // Derived from the height, with rounding to absorb float error: 60 px at 20 px per line gives
    // 3.
    lines_ = line_height_ > 0 ? std::max(1, static_cast<int>(std::lround(metrics_.height / line_height_))) : 1;
}

int Label::line_count() const {
    measure(rect().width);
    return max_lines_ > 0 ? std::min(lines_, max_lines_) : lines_;
}

glm::vec2 Label::content_minimum_size() const {
    measure(rect().width);
    // At least one line, so an empty label keeps its height.
    const float h = static_cast<float>(std::max(1, line_count())) * line_height_;
    // A wrapped label asks for no width, since its lines adapt to the one it gets.
    return {wrap_ ? 0.0f : std::ceil(metrics_.width), std::ceil(h)};
}

void Label::draw(Canvas& canvas, float opacity) {
    if (shown_.empty()) return;
    measure(rect().width);
    const Font& f = font();
    const float size = size_px();
    const Color color = theme_color("font_color", {1, 1, 1, 1});
    const float outline = theme_constant("outline_size", 0);
    const Color outline_color = theme_color("font_outline_color", {0, 0, 0, 1});
    // The anchor that the alignment refers to: left edge, middle or right edge.
    const float x = align_ == TextAlign::left ? rect().x : align_ == TextAlign::centre ? rect().x + rect().width * 0.5f
                                                                                       : rect().x + rect().width;
    const float shown_h = static_cast<float>(line_count()) * line_height_;
    // Centres the visible lines, then goes down to the first baseline. Two 20 px lines in a 60 px
    // box start 10 px down; text taller than the box starts at its top.
    const float y = rect().y + std::max(0.0f, (rect().height - shown_h) * 0.5f) + f.metrics(size).ascent;
    const bool cut = max_lines_ > 0 && lines_ > max_lines_;
    // The whole text is still drawn, and the clip hides the extra lines. In that 60 px box its
    // height is 40 + 10 = 50, which ends right under the second line.
    if (cut) canvas.push_clip({rect().x, rect().y, rect().width, std::max(shown_h, 0.0f) + (rect().height - shown_h) * 0.5f});
    canvas.text(f, {x, y}, shown_,
                {.size = size,
                 .color = color.with_alpha(color.a * opacity),
                 .outline_width = outline,
                 .outline_color = outline_color.with_alpha(outline_color.a * opacity),
                 .wrap_width = wrap_ ? std::max(1.0f, rect().width) : 0.0f,
                 .align = align_});
    if (cut) canvas.pop_clip();
}

}  // namespace engine::ui
