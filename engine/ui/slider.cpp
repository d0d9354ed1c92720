/*
 * Maps a horizontal position or a step to a value in a range. Dragging, keys and pad buttons all
 * end in set_value(), which snaps first and emits value_changed only when the result differs.
 * set_range() and set_value_no_signal() snap as well but stay silent.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

using input::EventKind;

Slider::Slider(std::string name) : Control(std::move(name)) { set_focus_mode(FocusMode::all); }

void Slider::set_range(double min, double max, double step) {
    min_ = min;
    max_ = std::max(min, max);
    step_ = std::max(0.0, step);
    // Snapping reads the three fields above, so they must be set first.
    value_ = snapped(value_);
}

double Slider::snapped(double v) const {
    if (!std::isfinite(v)) v = min_;
    // Steps count from the minimum, not from zero. Rounding can overshoot: in 0 to 10 by 4, a
    // value of 10 rounds to 12 and the clamp brings it back to 10.
    if (step_ > 0) v = min_ + std::round((v - min_) / step_) * step_;
    return std::clamp(v, min_, max_);
}

void Slider::set_value(double v) {
    const double s = snapped(v);
    // Compared after snapping, so a drag within one step emits nothing.
    if (s == value_) return;
    value_ = s;
    value_changed.emit(value_);
}

void Slider::set_value_no_signal(double v) { value_ = snapped(v); }

void Slider::set_from_x(float x) {
    const double t = rect().width > 0 ? std::clamp(static_cast<double>((x - rect().x) / rect().width), 0.0, 1.0) : 0.0;
    set_value(min_ + t * (max_ - min_));
}

bool Slider::gui_input(const input::InputEvent& e) {
    if (e.kind == EventKind::mouse_button && e.mouse_button == input::MouseButton::left) {
        // Press starts a drag and release ends it; motion counts only in between, with or without
        // focus.
        dragging_ = e.pressed;
        if (e.pressed) set_from_x(e.position.x);
        return true;
    }
    if (e.kind == EventKind::mouse_motion && dragging_) {
        set_from_x(e.position.x);
        return true;
    }
    if (!has_focus() || !e.pressed) return false;
    int dir = 0;
    if (e.kind == EventKind::key) dir = e.keycode == input::KEY_LEFT ? -1 : e.keycode == input::KEY_RIGHT ? 1 : 0;
    if (e.kind == EventKind::joy_button) {
        dir = e.joy_button == input::JoyButton::dpad_left ? -1 : e.joy_button == input::JoyButton::dpad_right ? 1 : 0;
    }
    if (dir == 0) return false;
    // Without a step, one press moves a twentieth of the range: 0.05 for 0 to 1.
    const double by = step_ > 0 ? step_ : (max_ - min_) / 20.0;
    set_value(value_ + dir * by);
    return true;
}

void Slider::draw(Canvas& canvas, float opacity) {
    const Rect& r = rect();
    const float track_h = 6.0f;
    const Rect track{r.x, r.y + (r.height - track_h) * 0.5f, r.width, track_h};
    const StyleBox* box = theme_style_box("slider");
    draw_style_box(canvas, box ? *box : StyleBox{.bg = {1, 1, 1, 0.25f}, .radius = 3}, track, opacity);
    const float t = max_ > min_ ? static_cast<float>((value_ - min_) / (max_ - min_)) : 0.0f;
    const StyleBox* area = theme_style_box("grabber_area");
    draw_style_box(canvas, area ? *area : StyleBox{.bg = {1, 1, 1, 0.8f}, .radius = 3},
                   {track.x, track.y, track.width * t, track.height}, opacity);
    const Color g = theme_color(has_focus() ? "grabber_highlight" : "grabber", {1, 1, 1, 1});
    // The centre travels the full width, matching set_from_x(), so at either end half the grabber
    // lies outside the rectangle.
    canvas.circle({r.x + r.width * t, r.y + r.height * 0.5f}, r.height * 0.4f, g.with_alpha(g.a * opacity));
}

}  // namespace engine::ui
