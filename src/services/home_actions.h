#pragma once
// The home editor's input actions and their defaults. The home area takes this class over
// when it lands.

#include <array>

#include "src/services/default_actions.h"

namespace game {

class HomeActions {
public:
    static constexpr std::array<DefaultAction, 5> ACTIONS = {{
        {"home_edit", letter_position('n'), engine::input::JoyButton::right_stick},
        {"home_rotate", letter_position('r'), engine::input::JoyButton::x},
        {"home_colour", letter_position('c'), engine::input::JoyButton::y},
        {"home_store", letter_position('x'), engine::input::JoyButton::b},
        {"home_undo", engine::input::SCANCODE_BACKSPACE, engine::input::JoyButton::invalid},
    }};

    // Adds each home action that the input map lacks; existing ones are left alone.
    static void ensure();
};

}  // namespace game
