#pragma once
// One way of triggering an action: a key (by what the layout produces, by where it sits, or
// both), a mouse button, a gamepad button, or one direction of a gamepad axis; on one device
// or on all of them.

#include <string>

#include "engine/input/input_event.h"

namespace engine::input {

enum class BindingKind : std::uint8_t { key, mouse_button, joy_button, joy_axis };

// How an event stands against one binding.
struct BindingMatch {
    bool matched = false;       // the event is of this binding's control and device
    bool pressed = false;       // it holds the action down
    float strength = 0.0f;      // 0..1, rescaled past the dead zone
    float raw_strength = 0.0f;  // 0..1, before the dead zone
};

struct InputBinding {
    BindingKind kind = BindingKind::key;
    int device = ALL_DEVICES;

    KeyCode keycode = KEY_NONE;         // key: matched first when set
    Scancode physical = SCANCODE_NONE;  // key: matched when there is no key code
    KeyCode key_label = KEY_NONE;       // key: matched when neither of the two is set
    MouseButton mouse_button = MouseButton::none;
    JoyButton joy_button = JoyButton::invalid;
    JoyAxis axis = JoyAxis::invalid;
    float axis_sign = 1.0f;  // joy axis: +1 or −1, the direction that presses

    // A key matched by what the layout produces at `code`.
    [[nodiscard]] static InputBinding logical_key(KeyCode code);
    // A key matched by where it sits, whatever the layout puts there.
    [[nodiscard]] static InputBinding physical_key(Scancode position);
    // A key carrying both (matched by its code, shown and remapped by either).
    [[nodiscard]] static InputBinding key(KeyCode code, Scancode position);
    [[nodiscard]] static InputBinding mouse(MouseButton button);
    [[nodiscard]] static InputBinding joy_press(JoyButton button);
    [[nodiscard]] static InputBinding joy_direction(JoyAxis axis, float sign);
    // Returns a copy that only listens to one device.
    [[nodiscard]] InputBinding on_device(int device_id) const;

    // `deadzone` applies to axes: |value| below it does not press, above it strength runs
    // from 0 at the dead zone to 1 at full travel.
    [[nodiscard]] BindingMatch match(const InputEvent& event, float deadzone) const;

    // The event this binding stands for, pressed (a key press, a full axis push...).
    [[nodiscard]] InputEvent as_event(bool pressed = true) const;

    [[nodiscard]] bool is_keyboard() const { return kind == BindingKind::key; }
    [[nodiscard]] bool is_joypad() const {
        return kind == BindingKind::joy_button || kind == BindingKind::joy_axis;
    }

    // Same control: kind, device and the codes that identify it (for an axis, the same sign).
    [[nodiscard]] bool operator==(const InputBinding& other) const;
};

}  // namespace engine::input
