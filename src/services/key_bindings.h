#pragma once
// The keyboard side of the input map: the two keyboard presets chosen from the system
// locale, the actions whose key the player may change and how a change is made and stored,
// the name shown for an action's key, and the default bindings added for actions the game's
// input configuration lacks. The settings service offers these operations to the game.
// Main thread only.
//
// A keyboard binding names its key twice: by where it sits (a US-layout position) and by
// what the layout produces (a key code). Presets and saved keys carry the same key in both;
// a remap carries the pressed key's position and its code.

#include <array>
#include <string>
#include <string_view>

#include "engine/input/input_binding.h"
#include "engine/input/input_event.h"
#include "engine/input/keys.h"
#include "engine/io/config_file.h"

namespace game {

struct KeyPreset {
    std::string_view name;                      // "qwerty" or "azerty"
    std::array<engine::input::KeyCode, 4> keys;  // keys of MOVEMENT_ACTIONS, in that order
};

struct MouseButtonName {
    engine::input::MouseButton button;  // left, right or middle
    std::string_view name;              // what the player reads
};

class KeyBindings {
public:
    static constexpr std::string_view QWERTY = "qwerty";
    static constexpr std::string_view AZERTY = "azerty";
    // The preset's name once the player has changed any key.
    static constexpr std::string_view CUSTOM = "custom";
    // Section of the settings file holding the preset and one key code per remappable action.
    static constexpr std::string_view SECTION = "input";

    static constexpr std::array<std::string_view, 4> MOVEMENT_ACTIONS = {"move_forward", "move_back",
                                                                        "move_left", "move_right"};
    static constexpr std::array<KeyPreset, 2> PRESETS = {{
        {QWERTY, {'w', 's', 'a', 'd'}},
        {AZERTY, {'z', 's', 'q', 'd'}},
    }};

    // The actions whose key the player may change, in the order the pause menu lists them.
    static constexpr std::array<std::string_view, 24> REMAPPABLE_ACTIONS = {
        "move_forward", "move_back", "move_left", "move_right",
        "jump", "sprint", "interact", "horn", "toggle_key_help", "headlights", "phone",
        "flip_vehicle", "dodge", "attack_punch", "attack_kick",
        "skate_toggle", "skate_flip", "skate_grab", "skate_manual",
        "home_edit", "home_rotate", "home_colour", "home_store", "home_undo"};

    static constexpr std::array<MouseButtonName, 3> MOUSE_NAMES = {{
        {engine::input::MouseButton::left, "Clic gauche"},
        {engine::input::MouseButton::right, "Clic droit"},
        {engine::input::MouseButton::middle, "Clic du milieu"},
    }};
    // The name shown for an action no key or usable mouse button triggers.
    static constexpr std::string_view UNASSIGNED_KEY = "non attribuée";

    // Layouts.
    // AZERTY for a locale that begins with "fr", else QWERTY.
    [[nodiscard]] static std::string layout_for_locale(std::string_view locale);
    // The system locale ("fr_FR.UTF-8"): LC_ALL, else LC_MESSAGES, else LANG; "" when none.
    [[nodiscard]] static std::string system_locale();
    [[nodiscard]] static std::string detected_layout() { return layout_for_locale(system_locale()); }

    // Changing keys. Each changes nothing for an action the input map lacks.
    // Replaces every keyboard binding of the action by one carrying `key` as code and position.
    static void give_key(std::string_view action, engine::input::KeyCode key);
    // Gives the preset's movement keys; a name that is no preset counts as QWERTY. Returns the
    // preset applied.
    static std::string apply_preset(std::string_view name);
    // Gives each remappable action the key stored for it under SECTION, in list order; an
    // empty or unusable code is skipped.
    static void apply_saved_keys(const engine::io::ConfigFile& config);
    // Writes the code of each remappable action's first keyboard binding under SECTION;
    // nothing for an action whose binding yields no code.
    static void store_keys(engine::io::ConfigFile& config);
    // Replaces the action's keyboard bindings by the pressed key (its position and code);
    // false, changing nothing, when the action is missing or the event names no key.
    static bool remap(std::string_view action, const engine::input::InputEvent& event);

    // Reading keys.
    // The key code an event or binding stands for: its code, else what the layout puts at its
    // position (the US key on a headless display or a phone), else its label, else the key
    // of the character it types; KEY_NONE when none.
    [[nodiscard]] static engine::input::KeyCode key_code_of(const engine::input::InputEvent& event);
    [[nodiscard]] static engine::input::KeyCode key_code_of(const engine::input::InputBinding& binding);
    // The name shown for the action's key: its first keyboard binding with a code, else its
    // first left, right or middle mouse button, else UNASSIGNED_KEY. A missing action first
    // makes ensure_input_actions() run.
    [[nodiscard]] static std::string action_key_name(std::string_view action);

    // Adds the default bindings of missing actions (the key-help, places, flip, dodge and
    // attack actions, then the skateboard and home actions), then the gamepad bindings.
    // Adds nothing that is already there, however often it runs.
    static void ensure_input_actions();
};

}  // namespace game
