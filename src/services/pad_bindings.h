#pragma once
// The default gamepad bindings every action gets at start, the dead zones of the stick and
// trigger actions, and taking every gamepad binding out of the input map (into a stash that
// lives for the whole run) while the player has the gamepad turned off. Main thread only.

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/input/input_event.h"

namespace game {

struct PadButtonRow {
    std::string_view action;          // action name
    engine::input::JoyButton button;  // gamepad button that presses it
};

struct PadAxisRow {
    std::string_view action;      // action name
    engine::input::JoyAxis axis;  // gamepad axis that presses it
    float direction;              // −1 or +1; on the sticks −1 is left or up
};

class PadBindings {
public:
    using Button = engine::input::JoyButton;
    using Axis = engine::input::JoyAxis;

    static constexpr std::array<PadButtonRow, 19> BUTTONS = {{
        {"jump", Button::a},
        {"ui_accept", Button::a},
        {"ui_cancel", Button::b},
        {"dodge", Button::b},
        {"vehicle_exit", Button::b},
        {"interact", Button::y},
        {"attack_punch", Button::x},
        {"attack_kick", Button::right_shoulder},
        {"handbrake", Button::right_shoulder},
        {"horn", Button::left_shoulder},
        {"heli_left", Button::left_shoulder},
        {"heli_right", Button::right_shoulder},
        {"crouch", Button::right_stick},
        {"flip_vehicle", Button::left_stick},
        {"phone", Button::dpad_up},
        {"headlights", Button::dpad_right},
        {"toggle_key_help", Button::dpad_left},
        {"pause", Button::start},
        {"open_places", Button::back},
    }};

    static constexpr std::array<PadAxisRow, 14> AXES = {{
        {"move_left", Axis::left_x, -1.0f},
        {"move_right", Axis::left_x, 1.0f},
        {"move_forward", Axis::left_y, -1.0f},
        {"move_back", Axis::left_y, 1.0f},
        {"steer_left", Axis::left_x, -1.0f},
        {"steer_right", Axis::left_x, 1.0f},
        {"accelerate", Axis::trigger_right, 1.0f},
        {"brake", Axis::trigger_left, 1.0f},
        {"heli_up", Axis::trigger_right, 1.0f},
        {"heli_down", Axis::trigger_left, 1.0f},
        {"look_left", Axis::right_x, -1.0f},
        {"look_right", Axis::right_x, 1.0f},
        {"look_up", Axis::right_y, -1.0f},
        {"look_down", Axis::right_y, 1.0f},
    }};

    // Android pads report the triggers as raw buttons too (15 brakes, 16 accelerates).
    static constexpr std::array<PadButtonRow, 4> ANDROID_TRIGGER_BUTTONS = {{
        {"brake", static_cast<Button>(15)},
        {"heli_down", static_cast<Button>(15)},
        {"accelerate", static_cast<Button>(16)},
        {"heli_up", static_cast<Button>(16)},
    }};

    // Actions driven by a stick; they get PadStick::DEADZONE.
    static constexpr std::array<std::string_view, 12> STICK_ACTIONS = {
        "move_left", "move_right", "move_forward", "move_back", "steer_left", "steer_right",
        "heli_left", "heli_right", "look_left", "look_right", "look_up", "look_down"};
    // Actions driven by a trigger; they get TRIGGER_DEADZONE.
    static constexpr std::array<std::string_view, 4> TRIGGER_ACTIONS = {"accelerate", "brake", "heli_up",
                                                                       "heli_down"};
    // Dead zone of the trigger actions (trigger travel, 0..1).
    static constexpr float TRIGGER_DEADZONE = 0.05f;

    // Adds the default bindings (creating missing actions) and dead zones; with the gamepad
    // option off, then takes every gamepad binding out at once. `android` adds the raw
    // trigger buttons.
    static void apply();
    static void apply(bool android);

    // Takes every gamepad binding of every action into the stash.
    static void disable();
    // Puts back each stashed binding its action (when it still exists) does not hold, then
    // empties the stash.
    static void enable();
    // enable() or disable(), as the gamepad option asks.
    static void follow_setting();

    // Add one binding unless the action holds one on that button, or on that axis in the same
    // direction; the action is created when missing.
    static void add_button(std::string_view action, engine::input::JoyButton button);
    static void add_axis(std::string_view action, engine::input::JoyAxis axis, float direction);

    // Gamepad bindings waiting in the stash, all actions together.
    [[nodiscard]] static std::size_t stashed_count();
    // Empties the stash without putting anything back (tests).
    static void clear();
};

}  // namespace game
