#pragma once
// The skateboard's input actions and their defaults. The skateboarding area takes this class
// over when it lands.

#include <array>

#include "src/services/default_actions.h"

namespace game {

class SkateActions {
public:
    static constexpr std::array<DefaultAction, 4> ACTIONS = {{
        {"skate_toggle", letter_position('b'), engine::input::JoyButton::dpad_down},
        {"skate_flip", letter_position('j'), engine::input::JoyButton::x},
        {"skate_grab", letter_position('k'), engine::input::JoyButton::left_shoulder},
        {"skate_manual", engine::input::SCANCODE_LEFT_SHIFT, engine::input::JoyButton::right_shoulder},
    }};

    // Adds each skateboard action that the input map lacks; existing ones are left alone.
    static void ensure();
};

}  // namespace game
