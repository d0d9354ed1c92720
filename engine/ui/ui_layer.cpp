/*
 * Hosts a tree of controls on a canvas layer, laying it out and drawing it, and routes input to
 * it. The layer registers with `UiInput` while it is in the tree, and events then arrive through
 * `gui_input`. Mouse events go to the control under the pointer and up its parents, others to the
 * focus owner, where unused arrow, D-pad and Tab presses move the focus.
 */
#include "engine/ui/ui_layer.h"

#include "engine/input/input.h"
#include "engine/ui/control.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_input.h"

namespace engine::ui {

using input::EventKind;
using input::InputEvent;
using input::JoyButton;

UiLayer::UiLayer(std::string name, int layer) : CanvasItem(std::move(name), layer) {}

// `UiInput` keeps plain pointers, so the layer must be gone from its list before it dies. Removing
// it a second time does nothing.
UiLayer::~UiLayer() { UiInput::remove_layer(this); }

void UiLayer::_enter_tree() {
    CanvasItem::_enter_tree();
    UiInput::add_layer(this);
}

void UiLayer::_exit_tree() {
    UiInput::remove_layer(this);
    CanvasItem::_exit_tree();
}

// Null for a child that is not a control, which the loops below skip.
Control* UiLayer::child_control(size_t i) const { return dynamic_cast<Control*>(child(i)); }

void UiLayer::layout(glm::vec2 size) {
    size_ = size;
    const Rect window{0, 0, size.x, size.y};
    Control::begin_layout_pass();
    for (size_t i = 0; i < child_count(); ++i) {
        if (Control* c = child_control(i); c && c->is_visible()) c->layout_in(window);
    }
    Control::end_layout_pass();
}

void UiLayer::_draw(ui::Canvas& canvas, glm::vec2 screen_size) {
    // Laid out on every draw, so controls are placed for the current screen size before they are
    // painted.
    layout(screen_size);
    for (size_t i = 0; i < child_count(); ++i) {
        if (Control* c = child_control(i)) c->draw_tree(canvas, 1.0f);
    }
}

Control* UiLayer::hovered() const { return hovered_.get(); }

bool UiLayer::gui_input(const InputEvent& event) {
    if (event.kind == EventKind::mouse_button || event.kind == EventKind::mouse_motion) return mouse_input(event);
    return focus_input(event);
}

Control* UiLayer::hit(glm::vec2 p) const {
    // Backwards, because later children are drawn over earlier ones and so must be hit first.
    for (size_t i = child_count(); i-- > 0;) {
        if (Control* c = child_control(i)) {
            if (Control* h = c->control_at(p)) return h;
        }
    }
    return nullptr;
}

bool UiLayer::mouse_input(const InputEvent& event) {
    Control* hit = this->hit(event.position);
    // Done before the early return, so that moving off the controls clears the hover. `UiInput`
    // relies on this when it passes an event to a layer with nothing under the pointer.
    if (event.kind == EventKind::mouse_motion) hovered_ = ObjectRef<Control>(hit);
    if (!hit) return false;
    // Only the control hit can take the focus, not its parents, and it does so before it sees the
    // press.
    if (event.kind == EventKind::mouse_button && event.pressed && hit->focus_mode() != FocusMode::none &&
        !hit->is_disabled()) {
        hit->grab_focus();
    }
    // Up the parents while each lets the event pass; a control that stops it ends the walk.
    for (Control* c = hit; c; c = c->parent_control()) {
        if (c->mouse_filter() == MouseFilter::ignore) continue;
        // A disabled control is not offered the event, yet with a `stop` filter it still swallows
        // it on the next line, so a click does not reach what lies behind.
        if (!c->is_disabled() && c->gui_input(event)) return true;
        if (c->mouse_filter() == MouseFilter::stop) return true;
    }
    return false;
}

bool UiLayer::focus_input(const InputEvent& event) {
    Control* f = Focus::owner();
    if (!f || f->layer() != this) return false;
    // The focused control comes first, so that a slider can use Left and Right for its value
    // instead of losing the focus.
    if (f->gui_input(event)) return true;
    // Moves of the focus on arrows, D-pad and Tab.
    if (!event.pressed) return false;
    FocusDirection dir{};
    bool moves = true;
    if (event.kind == EventKind::key) {
        if (event.keycode == input::KEY_UP) {
            dir = FocusDirection::up;
        } else if (event.keycode == input::KEY_DOWN) {
            dir = FocusDirection::down;
        } else if (event.keycode == input::KEY_LEFT) {
            dir = FocusDirection::left;
        } else if (event.keycode == input::KEY_RIGHT) {
            dir = FocusDirection::right;
        } else if (event.keycode == input::KEY_TAB) {
            const bool shift = input::Input::is_key_pressed(input::KEY_LEFT_SHIFT) ||
                               input::Input::is_key_pressed(input::KEY_RIGHT_SHIFT);
            dir = shift ? FocusDirection::previous : FocusDirection::next;
        } else {
            moves = false;
        }
    } else if (event.kind == EventKind::joy_button) {
        switch (event.joy_button) {
            case JoyButton::dpad_up: dir = FocusDirection::up; break;
            case JoyButton::dpad_down: dir = FocusDirection::down; break;
            case JoyButton::dpad_left: dir = FocusDirection::left; break;
            case JoyButton::dpad_right: dir = FocusDirection::right; break;
            default: moves = false; break;
        }
    } else {
        moves = false;
    }
    if (!moves) return false;
    Focus::move(dir);
    return true;  // at the edge the focus stays, and the key still belongs to the interface
}

}  // namespace engine::ui
