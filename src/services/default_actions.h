#pragma once
// Actions that an area adds to the input map when the game's input configuration lacks them:
// a key by where it sits and, optionally, a gamepad button.

#include <span>
#include <string_view>

#include "engine/input/input_event.h"
#include "engine/input/keys.h"

namespace game {

// Where a letter key sits (USB HID numbering: A is 4, the other letters follow in order).
[[nodiscard]] constexpr engine::input::Scancode letter_position(char lower) { return 4 + (lower - 'a'); }

struct DefaultAction {
    std::string_view name;                                            // action name
    engine::input::Scancode key = engine::input::SCANCODE_NONE;       // key position, none when 0
    engine::input::JoyButton button = engine::input::JoyButton::invalid;  // gamepad button, none when invalid
};

// Adds each listed action that the input map lacks, with its key and button; an action that
// exists keeps its bindings, even an empty list.
void add_missing_actions(std::span<const DefaultAction> actions);

}  // namespace game
