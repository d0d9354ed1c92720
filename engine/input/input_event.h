#pragma once
// One input event, as devices send it and as the game makes it. A plain value struct: `kind`
// says which fields mean something; the factories fill them for each kind.

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/input/keys.h"

namespace engine::input {

// Device id of the events the game makes itself and feeds back as if a device had sent them
// (look motions from the right stick or touch gestures, keys of the touch layer).
inline constexpr int SYNTHETIC_DEVICE = 7307;
// Device id of mouse events that the platform makes from touches.
inline constexpr int EMULATED_DEVICE = -2;
// Binding device meaning "any device".
inline constexpr int ALL_DEVICES = -1;

enum class EventKind : std::uint8_t {
    key,           // keyboard key pressed, released or repeated
    text,          // characters typed (after the layout and dead keys)
    mouse_button,  // mouse button or wheel step
    mouse_motion,  // pointer moved
    joy_button,    // gamepad button
    joy_motion,    // gamepad axis moved
    touch,         // finger put down or lifted
    drag,          // finger moved while down
    action,        // a named action pressed or released, without a device behind it
};

enum class MouseButton : std::uint8_t {
    none = 0,
    left = 1,
    right = 2,
    middle = 3,
    wheel_up = 4,
    wheel_down = 5,
    wheel_left = 6,
    wheel_right = 7,
    extra_1 = 8,
    extra_2 = 9,
};

// The mask bit of a button in `InputEvent::button_mask`.
[[nodiscard]] constexpr std::uint32_t mouse_mask(MouseButton b) {
    return b == MouseButton::none ? 0u : 1u << (static_cast<int>(b) - 1);
}

// Buttons of a mapped gamepad. A pad the platform does not recognise reports raw button
// numbers in the same field.
enum class JoyButton : std::int16_t {
    invalid = -1,
    a = 0,
    b,
    x,
    y,
    back,
    guide,
    start,
    left_stick,
    right_stick,
    left_shoulder,
    right_shoulder,
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    misc_1,
    paddle_1,
    paddle_2,
    paddle_3,
    paddle_4,
    touchpad,
};
inline constexpr int JOY_BUTTON_COUNT = 64;  // raw button numbers the input tracks

// Axes of a mapped gamepad. Sticks run −1 (left, up) to +1 (right, down); triggers 0 to 1.
enum class JoyAxis : std::int16_t {
    invalid = -1,
    left_x = 0,
    left_y,
    right_x,
    right_y,
    trigger_left,
    trigger_right,
};
inline constexpr int JOY_AXIS_COUNT = 16;  // raw axis numbers the input tracks

struct InputEvent {
    EventKind kind = EventKind::key;
    int device = 0;        // keyboard and mouse 0, gamepads by slot, or the constants above
    bool pressed = false;  // key, button, touch, action
    bool echo = false;     // key: a repeat while held

    KeyCode keycode = KEY_NONE;        // key: what the layout produced
    Scancode physical = SCANCODE_NONE; // key: where the key sits (US positions)
    KeyCode key_label = KEY_NONE;      // key: what is printed on the key, when known
    char32_t unicode = 0;              // key: the character it types, 0 for none
    std::string text;                  // text: UTF-8 characters typed; action: the action name

    MouseButton mouse_button = MouseButton::none;  // mouse button
    std::uint32_t button_mask = 0;                 // mouse: buttons held (mouse_mask bits)
    glm::vec2 position{0.0f};                      // mouse, touch, drag: window pixels
    glm::vec2 relative{0.0f};                      // mouse motion, drag: px moved

    JoyButton joy_button = JoyButton::invalid;  // joy button
    JoyAxis axis = JoyAxis::invalid;            // joy motion
    float axis_value = 0.0f;                    // joy motion: −1..1

    int finger = 0;         // touch, drag: finger index, lowest free first
    float strength = 0.0f;  // action: 0..1

    [[nodiscard]] static InputEvent key(KeyCode code, Scancode physical, bool pressed, int device = 0);
    [[nodiscard]] static InputEvent typed(std::string utf8, int device = 0);
    [[nodiscard]] static InputEvent mouse_click(MouseButton button, bool pressed, glm::vec2 at,
                                                int device = 0);
    [[nodiscard]] static InputEvent mouse_move(glm::vec2 relative, glm::vec2 at, int device = 0);
    [[nodiscard]] static InputEvent joy_press(JoyButton button, bool pressed, int device = 0);
    [[nodiscard]] static InputEvent joy_move(JoyAxis axis, float value, int device = 0);
    [[nodiscard]] static InputEvent touch_event(int finger, bool pressed, glm::vec2 at, int device = 0);
    [[nodiscard]] static InputEvent drag_event(int finger, glm::vec2 at, glm::vec2 relative,
                                               int device = 0);
    [[nodiscard]] static InputEvent action_event(std::string action, bool pressed, float strength);

    // Returns a copy carrying the game's own device id.
    [[nodiscard]] InputEvent synthetic() const;
    [[nodiscard]] bool is_synthetic() const { return device == SYNTHETIC_DEVICE; }
    // Whether the event is a press (not a repeat) of a key, button or finger.
    [[nodiscard]] bool is_press() const;
};

}  // namespace engine::input
