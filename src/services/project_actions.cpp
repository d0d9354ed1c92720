/*
 * Keeps the game's default keys in one compile-time table and hands it whole to
 * add_missing_actions. Several keys serve two actions, such as the W position for move_forward and
 * accelerate, or Escape for pause and ui_cancel, so a key alone does not tell which action is
 * meant. The array's size is written out, so a row added without raising it does not compile.
 */
#include "src/services/project_actions.h"

#include <array>

#include "src/services/default_actions.h"

namespace game {

namespace {

using engine::input::Scancode;

// Counts from 1, as the key caps do: F(9) is SCANCODE_F1 + 8. This needs the function keys to have
// consecutive scancodes.
constexpr Scancode F(int n) { return engine::input::SCANCODE_F1 + (n - 1); }

// Movement keys are the QWERTY positions; the settings' preset moves them for AZERTY.
constexpr std::array<DefaultAction, 24> ACTIONS{{
    {"move_forward", letter_position('w')},
    {"move_back", letter_position('s')},
    {"move_left", letter_position('a')},
    {"move_right", letter_position('d')},
    {"jump", engine::input::SCANCODE_SPACE},
    {"sprint", engine::input::SCANCODE_LEFT_SHIFT},
    {"crouch", engine::input::SCANCODE_LEFT_CTRL},
    {"interact", letter_position('e')},
    {"vehicle_exit", letter_position('f')},
    {"accelerate", letter_position('w')},
    {"brake", letter_position('s')},
    {"steer_left", letter_position('a')},
    {"steer_right", letter_position('d')},
    {"handbrake", engine::input::SCANCODE_SPACE},
    {"horn", letter_position('h')},
    {"headlights", letter_position('l')},
    {"phone", engine::input::SCANCODE_TAB},
    {"pause", engine::input::SCANCODE_ESCAPE},
    {"ui_accept", engine::input::SCANCODE_ENTER},
    {"ui_cancel", engine::input::SCANCODE_ESCAPE},
    {"heli_left", letter_position('q')},
    {"heli_right", letter_position('e')},
    // Debug toggles of the main scene: raster ground tiles, building collisions.
    {"toggle_map", F(9)},
    {"toggle_collisions", F(10)},
}};

}  // namespace

void ProjectActions::declare() { add_missing_actions(ACTIONS); }

}  // namespace game
