/*
 * Fills gaps in the shared input map without touching the actions already there.
 */
#include "src/services/default_actions.h"

#include "engine/input/input.h"

namespace game {

void add_missing_actions(std::span<const DefaultAction> actions) {
    using namespace engine::input;
    InputMap& map = Input::map();
    for (const DefaultAction& a : actions) {
        // False means the name was already taken, so neither binding is added.
        if (!map.add_action(a.name)) continue;
        if (a.key != SCANCODE_NONE) map.add_binding(a.name, InputBinding::physical_key(a.key));
        if (a.button != JoyButton::invalid) map.add_binding(a.name, InputBinding::joy_press(a.button));
    }
}

}  // namespace game
