/*
 * Decides whether an input event works a binding and how strongly, and turns a binding back into
 * an event. The factories start from a default binding, which listens to all devices, and fill the
 * fields their kind uses; on_device narrows a copy to one device. Matching filters by device, then
 * by event kind, and leaves the strength to a helper for buttons or for axes. No state is kept, so
 * a result depends on the binding, the event and the dead zone alone.
 */
#include "engine/input/input_binding.h"

#include <algorithm>
#include <cmath>

namespace engine::input {
namespace {

// The first code that is set decides alone: a binding with both a key code and a position fails on
// a different key code even if the position agrees. A binding with no code matches nothing, not
// even an event without codes.
bool same_key(const InputBinding& b, const InputEvent& e) {
    if (b.keycode != KEY_NONE) return e.keycode == b.keycode;
    if (b.physical != SCANCODE_NONE) return e.physical == b.physical;
    if (b.key_label != KEY_NONE) return e.key_label == b.key_label;
    return false;
}

// A release still comes back as matched, with zero strength, so a caller can tell it from an event
// of another control.
BindingMatch button_match(bool matched, bool pressed) {
    BindingMatch m;
    m.matched = matched;
    if (matched && pressed) {
        m.pressed = true;
        m.strength = 1.0f;
        m.raw_strength = 1.0f;
    }
    return m;
}

// With a dead zone of 0.2, a value of 0.6 gives raw strength 0.6 and strength (0.6 - 0.2) / 0.8 =
// 0.5.
BindingMatch axis_match(const InputBinding& b, float value, float deadzone) {
    BindingMatch m;
    m.matched = true;
    const float travel = std::fabs(value);
    // Rest belongs to both directions. A push the other way is matched but not pressed, so a stick
    // thrown from right to left releases the right-hand binding.
    const bool same_direction = value == 0.0f || (value < 0.0f) == (b.axis_sign < 0.0f);
    if (!same_direction) return m;
    m.raw_strength = std::min(travel, 1.0f);
    // The test above zero keeps a dead zone of 0 from pressing at rest.
    m.pressed = travel > 0.0f && travel >= deadzone;
    if (m.pressed) {
        // A dead zone of 1 would divide by zero, so reaching it counts as full strength.
        m.strength = deadzone >= 1.0f ? 1.0f : std::clamp((travel - deadzone) / (1.0f - deadzone), 0.0f, 1.0f);
    }
    return m;
}

}  // namespace

InputBinding InputBinding::logical_key(KeyCode code) {
    InputBinding b;
    b.kind = BindingKind::key;
    b.keycode = code;
    return b;
}

InputBinding InputBinding::physical_key(Scancode position) {
    InputBinding b;
    b.kind = BindingKind::key;
    b.physical = position;
    return b;
}

InputBinding InputBinding::key(KeyCode code, Scancode position) {
    InputBinding b;
    b.kind = BindingKind::key;
    b.keycode = code;
    b.physical = position;
    return b;
}

InputBinding InputBinding::mouse(MouseButton button) {
    InputBinding b;
    b.kind = BindingKind::mouse_button;
    b.mouse_button = button;
    return b;
}

InputBinding InputBinding::joy_press(JoyButton button) {
    InputBinding b;
    b.kind = BindingKind::joy_button;
    b.joy_button = button;
    return b;
}

InputBinding InputBinding::joy_direction(JoyAxis axis, float sign) {
    InputBinding b;
    b.kind = BindingKind::joy_axis;
    b.axis = axis;
    // Reduced to a unit sign because as_event sends it as the axis value; 0 becomes +1.
    b.axis_sign = sign < 0.0f ? -1.0f : 1.0f;
    return b;
}

InputBinding InputBinding::on_device(int device_id) const {
    InputBinding copy = *this;
    copy.device = device_id;
    return copy;
}

BindingMatch InputBinding::match(const InputEvent& event, float deadzone) const {
    if (device != ALL_DEVICES && device != event.device) return {};
    switch (kind) {
        case BindingKind::key:
            if (event.kind != EventKind::key) return {};
            return button_match(same_key(*this, event), event.pressed);
        case BindingKind::mouse_button:
            if (event.kind != EventKind::mouse_button) return {};
            return button_match(event.mouse_button == mouse_button, event.pressed);
        case BindingKind::joy_button:
            if (event.kind != EventKind::joy_button) return {};
            return button_match(event.joy_button == joy_button, event.pressed);
        case BindingKind::joy_axis:
            if (event.kind != EventKind::joy_motion || event.axis != axis) return {};
            return axis_match(*this, event.axis_value, deadzone);
    }
    return {};
}

InputEvent InputBinding::as_event(bool pressed) const {
    const int dev = device == ALL_DEVICES ? 0 : device;
    switch (kind) {
        case BindingKind::key: {
            InputEvent e = InputEvent::key(keycode, physical, pressed, dev);
            e.key_label = key_label;
            return e;
        }
        case BindingKind::mouse_button:
            return InputEvent::mouse_click(mouse_button, pressed, {0.0f, 0.0f}, dev);
        case BindingKind::joy_button:
            return InputEvent::joy_press(joy_button, pressed, dev);
        case BindingKind::joy_axis:
            // Releasing an axis means returning it to 0, which match reports as matched and not
            // pressed.
            return InputEvent::joy_move(axis, pressed ? axis_sign : 0.0f, dev);
    }
    return {};
}

bool InputBinding::operator==(const InputBinding& o) const {
    if (kind != o.kind || device != o.device) return false;
    switch (kind) {
        case BindingKind::key:
            return keycode == o.keycode && physical == o.physical && key_label == o.key_label;
        case BindingKind::mouse_button:
            return mouse_button == o.mouse_button;
        case BindingKind::joy_button:
            return joy_button == o.joy_button;
        case BindingKind::joy_axis:
            return axis == o.axis && (axis_sign < 0.0f) == (o.axis_sign < 0.0f);
    }
    return false;
}

}  // namespace engine::input
