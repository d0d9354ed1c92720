/*
 * Turns mouse, key and pad events into presses, tracks the toggle state and paints the result.
 * gui_input() sends both clicks and accept keys to press(), which updates the toggle state through
 * set_pressed() and then emits `pressed`. Buttons of a group share one list held by the
 * ButtonGroup, and pressing one walks that list to clear the rest. Drawing reads the same flags to
 * pick a style box and a text colour.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/label.h"
#include "engine/ui/ui_layer.h"

namespace engine::ui {

using input::EventKind;
using input::InputEvent;

bool is_accept_press(const InputEvent& e) {
    if (!e.pressed || e.echo) return false;
    if (e.kind == EventKind::key) return e.keycode == input::KEY_ENTER || e.keycode == input::KEY_SPACE;
    return e.kind == EventKind::joy_button && e.joy_button == input::JoyButton::a;
}

Button* ButtonGroup::pressed_button() const {
    for (const ObjectRef<Button>& ref : buttons_) {
        if (Button* b = ref.get(); b && b->is_pressed()) return b;
    }
    return nullptr;
}

Button::Button(std::string text, std::string name) : Control(std::move(name)), text_(std::move(text)) {
    set_focus_mode(FocusMode::all);
}

void Button::set_button_group(std::shared_ptr<ButtonGroup> group) {
    // Leaves the old group while group_ still points to it; the erase also means that joining the
    // same group again adds no second entry.
    if (group_) std::erase(group_->buttons_, ObjectRef<Button>(this));
    group_ = std::move(group);
    if (group_) {
        toggle_mode_ = true;
        group_->buttons_.push_back(ObjectRef<Button>(this));
    }
}

void Button::release_others() {
    if (!group_) return;
    for (const ObjectRef<Button>& ref : group_->buttons_) {
        Button* b = ref.get();
        if (b && b != this && b->pressed_) {
            // Written directly, because set_pressed(false) returns early for a button in a group.
            b->pressed_ = false;
            b->toggled.emit(false);
        }
    }
}

void Button::set_pressed(bool on) {
    if (!toggle_mode_ || pressed_ == on) return;
    // A group keeps one pressed: the pressed one is not released by pressing it again.
    if (!on && group_) return;
    pressed_ = on;
    // The state is already stored; the others now emit toggled(false), and this button's
    // toggled(true) comes last.
    if (on) release_others();
    toggled.emit(on);
}

// Unlike set_pressed(), false is accepted in a group too, so the group can end up with no button
// pressed.
void Button::set_pressed_no_signal(bool on) {
    if (!toggle_mode_) return;
    pressed_ = on;
    if (on && group_) {
        for (const ObjectRef<Button>& ref : group_->buttons_) {
            if (Button* b = ref.get(); b && b != this) b->pressed_ = false;
        }
    }
}

void Button::press() {
    if (disabled_) return;
    // A grouped button already pressed stays so and emits no `toggled`, but `pressed` below still
    // goes out.
    if (toggle_mode_) set_pressed(group_ ? true : !pressed_);
    pressed.emit();
}

bool Button::gui_input(const InputEvent& e) {
    if (disabled_) return false;
    if (e.kind == EventKind::mouse_button && e.mouse_button == input::MouseButton::left) {
        if (e.pressed) {
            held_ = true;
        } else if (held_) {
            held_ = false;
            if (has_point(e.position)) press();
        }
        return true;
    }
    if (has_focus() && is_accept_press(e)) {
        press();
        return true;
    }
    return false;
}

glm::vec2 Button::content_minimum_size() const {
    const StyleBox* box = theme_style_box("normal");
    const float size = theme_constant("font_size", Label::DEFAULT_SIZE);
    const TextMetrics m = font().measure(text_.empty() ? std::string_view(" ") : std::string_view(text_), size);
    // Empty text has width 0 yet keeps one line's height; a fractional width rounds up, so 41.2 px
    // asks for 42.
    glm::vec2 s(std::ceil(text_.empty() ? 0.0f : m.width), std::ceil(font().metrics(size).line_height));
    if (box) s += glm::vec2(box->padding[0] + box->padding[2], box->padding[1] + box->padding[3]);
    return s;
}

// A state whose box the theme lacks falls through to the next: disabled, pressed, hover, normal.
const StyleBox* Button::current_box() const {
    const StyleBox* box = nullptr;
    if (disabled_) box = theme_style_box("disabled");
    if (!box && pressed_) box = theme_style_box("pressed");
    if (!box && layer() && layer()->hovered() == this) box = theme_style_box("hover");
    return box ? box : theme_style_box("normal");
}

void Button::draw(Canvas& canvas, float opacity) {
    const StyleBox* box = current_box();
    if (box) draw_style_box(canvas, *box, rect(), opacity);
    if (has_focus()) {
        if (const StyleBox* f = theme_style_box("focus")) draw_style_box(canvas, *f, rect(), opacity);
    }
    if (text_.empty()) return;
    const Rect inner = inside_padding(box, rect());
    const float size = theme_constant("font_size", Label::DEFAULT_SIZE);
    const Font& f = font();
    const FontMetrics fm = f.metrics(size);
    Color c = theme_color(disabled_ ? "font_disabled_color" : pressed_ ? "font_pressed_color" : "font_color",
                          theme_color("font_color", {1, 1, 1, 1}));
    const float x = align_ == TextAlign::left ? inner.x : align_ == TextAlign::centre ? inner.x + inner.width * 0.5f
                                                                                      : inner.x + inner.width;
    // Centres the line, then drops to its baseline: inner.y 10, height 30, line height 20 and
    // ascent 15 give 10 + 5 + 15 = 30.
    const float y = inner.y + (inner.height - fm.line_height) * 0.5f + fm.ascent;
    canvas.text(f, {x, y}, text_, {.size = size, .color = c.with_alpha(c.a * opacity), .align = align_});
}

}  // namespace engine::ui
