/*
 * Changes and reads keyboard bindings directly in the input map that Input::map() returns; the
 * class keeps no state of its own. A change erases the action's keyboard bindings and adds a
 * single new one, so its mouse and gamepad bindings survive. Reading goes through code_of(), which
 * reduces an event or a binding to one key code for remapping, storing and naming alike. Since
 * give_key() skips actions the map lacks, ensure_input_actions() must run before a preset or saved
 * keys can reach the actions it adds.
 */
#include "src/services/key_bindings.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/input/input.h"
#include "engine/os/environment.h"
#include "engine/os/machine.h"
#include "src/services/default_actions.h"
#include "src/services/home_actions.h"
#include "src/services/pad_bindings.h"
#include "src/services/skate_actions.h"
#include "src/services/stored_values.h"

namespace game {
namespace {

using namespace engine::input;

constexpr std::array<DefaultAction, 3> KEY_DEFAULTS = {{
    {"open_places", letter_position('t')},
    {"flip_vehicle", letter_position('r')},
    {"dodge", letter_position('x')},
}};

void add_default_mouse(InputMap& map, std::string_view action, MouseButton button) {
    // add_action() tells whether the action is new, so an action that already exists keeps its own
    // bindings and gets no default button.
    if (map.add_action(action)) map.add_binding(action, InputBinding::mouse(button));
}

// Erases the keyboard bindings and keeps the others in their order.
void erase_keyboard_bindings(InputMap& map, std::string_view action) {
    // The bindings to erase are gathered first, so the map is not changed while its bindings are
    // being walked.
    std::vector<InputBinding> keys;
    for (const InputBinding& b : map.bindings(action)) {
        if (b.is_keyboard()) keys.push_back(b);
    }
    for (const InputBinding& b : keys) map.erase_binding(action, b);
}

// The first source that is present decides. A position ends the search even when it yields
// KEY_NONE: the label and the typed character are read only when the position is SCANCODE_NONE.
KeyCode code_of(KeyCode code, Scancode position, KeyCode label, char32_t typed) {
    if (code != KEY_NONE) return code;
    if (position != SCANCODE_NONE) {
        // Without a real keyboard layout behind it, a position stands for its US key.
        const bool no_layout = engine::os::Machine::is_headless() || engine::os::Machine::is_mobile();
        const KeyCode at = no_layout ? us_keycode(position) : Input::layout_keycode(position);
        return at != KEY_NONE ? at : key_of_scancode(position);
    }
    if (label != KEY_NONE) return label;
    // Going through the key's name finds the key that bears it, instead of taking the character's
    // number as a code. Control characters, below 32, give no key.
    if (typed > 32) return find_keycode(key_name(static_cast<KeyCode>(typed)));
    if (typed == 32) return KEY_SPACE;
    return KEY_NONE;
}

}  // namespace

std::string KeyBindings::layout_for_locale(std::string_view locale) {
    // Only the prefix counts, and its case matters: "fr_BE.UTF-8" gives AZERTY, an empty locale
    // QWERTY.
    return std::string(locale.starts_with("fr") ? AZERTY : QWERTY);
}

std::string KeyBindings::system_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset: with LC_ALL="" and LANG="fr_FR.UTF-8"
        // the result is LANG's value.
        if (std::optional<std::string> value = engine::os::env_value(name); value && !value->empty()) return *value;
    }
    return {};
}

void KeyBindings::give_key(std::string_view action, KeyCode key) {
    InputMap& map = Input::map();
    if (!map.has_action(action)) return;
    erase_keyboard_bindings(map, action);
    map.add_binding(action, InputBinding::key(key, us_scancode(key)));
}

std::string KeyBindings::apply_preset(std::string_view name) {
    const auto preset = std::find_if(PRESETS.begin(), PRESETS.end(), [&](const KeyPreset& p) { return p.name == name; });
    // QWERTY must stay first in PRESETS, because a name that is not listed, CUSTOM included, falls
    // back to the front entry.
    const KeyPreset& chosen = preset != PRESETS.end() ? *preset : PRESETS.front();
    for (size_t i = 0; i < MOVEMENT_ACTIONS.size(); ++i) give_key(MOVEMENT_ACTIONS[i], chosen.keys[i]);
    return std::string(chosen.name);
}

void KeyBindings::apply_saved_keys(const engine::io::ConfigFile& config) {
    for (std::string_view action : REMAPPABLE_ACTIONS) {
        // Read as 64 bits so that the range is tested before the cast; 4294967361 would otherwise
        // wrap to 65. A skipped entry leaves the action the key it already has, such as one from a
        // preset.
        const std::int64_t code = stored_int(config, SECTION, action, KEY_NONE);
        // Key codes are positive 32-bit numbers; anything else was not written by the game.
        if (code <= 0 || code > std::numeric_limits<KeyCode>::max()) continue;
        give_key(action, static_cast<KeyCode>(code));
    }
}

void KeyBindings::store_keys(engine::io::ConfigFile& config) {
    const InputMap& map = Input::map();
    for (std::string_view action : REMAPPABLE_ACTIONS) {
        const auto bindings = map.bindings(action);
        const auto first = std::find_if(bindings.begin(), bindings.end(), [](const InputBinding& b) { return b.is_keyboard(); });
        // Skipping writes nothing, so a code already in the config for this action stays there.
        if (first == bindings.end()) continue;
        const KeyCode code = key_code_of(*first);
        if (code != KEY_NONE) config.set(SECTION, action, static_cast<std::int64_t>(code));
    }
}

bool KeyBindings::remap(std::string_view action, const InputEvent& event) {
    InputMap& map = Input::map();
    if (!map.has_action(action) || event.kind != EventKind::key) return false;
    const KeyCode code = key_code_of(event);
    // Every refusal comes before the erase below, so a rejected event leaves the old key working.
    // A key with a position but no code is still accepted.
    if (code == KEY_NONE && event.physical == SCANCODE_NONE) return false;
    erase_keyboard_bindings(map, action);
    map.add_binding(action, InputBinding::key(code, event.physical));
    return true;
}

KeyCode KeyBindings::key_code_of(const InputEvent& event) {
    return code_of(event.keycode, event.physical, event.key_label, event.unicode);
}

KeyCode KeyBindings::key_code_of(const InputBinding& binding) {
    return code_of(binding.keycode, binding.physical, binding.key_label, 0);
}

std::string KeyBindings::action_key_name(std::string_view action) {
    const InputMap& map = Input::map();
    if (!map.has_action(action)) ensure_input_actions();
    const auto bindings = map.bindings(action);
    // Keyboard bindings get a full pass of their own, so a key wins over a mouse button that
    // stands earlier in the list. A binding whose code has no name is passed over too.
    for (const InputBinding& b : bindings) {
        if (!b.is_keyboard()) continue;
        const KeyCode code = key_code_of(b);
        if (code == KEY_NONE) continue;
        if (std::string name = key_name(code); !name.empty()) return name;
    }
    for (const InputBinding& b : bindings) {
        if (b.kind != BindingKind::mouse_button) continue;
        for (const MouseButtonName& m : MOUSE_NAMES) {
            if (m.button == b.mouse_button) return std::string(m.name);
        }
    }
    return std::string(UNASSIGNED_KEY);
}

void KeyBindings::ensure_input_actions() {
    InputMap& map = Input::map();
    if (map.add_action("toggle_key_help")) map.add_binding("toggle_key_help", InputBinding::key(KEY_F1, SCANCODE_F1));
    add_missing_actions(KEY_DEFAULTS);
    add_default_mouse(map, "attack_punch", MouseButton::left);
    add_default_mouse(map, "attack_kick", MouseButton::right);
    SkateActions::ensure();
    HomeActions::ensure();
    // This must come last. It creates the actions it lacks, so running it earlier would make
    // add_action() find "attack_punch" already there and its mouse button would never be added.
    // With the gamepad off, it also takes out the gamepad bindings of everything added above.
    PadBindings::apply();
}

}  // namespace game
