/*
 * Fills the input map with the default gamepad bindings and moves gamepad bindings between the map
 * and a static stash as the gamepad option changes. apply() adds the rows first and then, if the
 * option is off, takes everything out again, so the stash also holds the defaults when the game
 * starts with the gamepad off. disable() merges into the stash by action, and enable() puts the
 * stash back and empties it. Both can be repeated, which follow_setting() relies on.
 */
#include "src/services/pad_bindings.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "engine/os/machine.h"
#include "src/services/pad_settings.h"
#include "src/services/pad_stick.h"

namespace game {
namespace {

using engine::input::BindingKind;
using engine::input::Input;
using engine::input::InputBinding;
using engine::input::InputMap;

// Action name and the gamepad bindings taken out of it, in the order they were taken.
using Stash = std::vector<std::pair<std::string, std::vector<InputBinding>>>;

Stash& stash() {
    static Stash s;
    return s;
}

// The reference points into a vector that grows, so it holds only until a later call adds another
// action or the stash is cleared.
std::vector<InputBinding>& stashed_of(std::string_view action) {
    Stash& s = stash();
    for (auto& [name, bindings] : s) {
        if (name == action) return bindings;
    }
    return s.emplace_back(std::string(action), std::vector<InputBinding>{}).second;
}

void ensure_action(InputMap& map, std::string_view action) {
    if (!map.has_action(action)) map.add_action(action);
}

void take_out_pad_bindings(InputMap& map, const std::string& action) {
    std::vector<InputBinding> pad;
    for (const InputBinding& b : map.bindings(action)) {
        if (b.is_joypad()) pad.push_back(b);
    }
    // Leaving here keeps actions without gamepad bindings from getting an empty stash entry.
    if (pad.empty()) return;
    std::vector<InputBinding>& kept = stashed_of(action);
    for (const InputBinding& b : pad) {
        map.erase_binding(action, b);
        // Applying again while off takes the same bindings out again: keep one copy.
        if (std::find(kept.begin(), kept.end(), b) == kept.end()) kept.push_back(b);
    }
}

}  // namespace

void PadBindings::apply() { apply(engine::os::Machine::os_name() == "Android"); }

void PadBindings::apply(bool android) {
    for (const PadButtonRow& row : BUTTONS) add_button(row.action, row.button);
    for (const PadAxisRow& row : AXES) add_axis(row.action, row.axis, row.direction);
    if (android) {
        for (const PadButtonRow& row : ANDROID_TRIGGER_BUTTONS) add_button(row.action, row.button);
    }
    InputMap& map = Input::map();
    for (std::string_view action : STICK_ACTIONS) map.set_deadzone(action, PadStick::DEADZONE);
    for (std::string_view action : TRIGGER_ACTIONS) map.set_deadzone(action, TRIGGER_DEADZONE);
    // The dead zones above are set whatever the option says, so enable() has only bindings to
    // restore.
    if (!PadSettings::enabled()) disable();
}

void PadBindings::disable() {
    InputMap& map = Input::map();
    // Walks the whole map rather than the default tables, so gamepad bindings that came from
    // elsewhere are stashed too.
    for (const std::string& action : map.actions()) take_out_pad_bindings(map, action);
}

void PadBindings::enable() {
    InputMap& map = Input::map();
    for (const auto& [action, bindings] : stash()) {
        // Bindings of an action that no longer exists are dropped for good when the stash is
        // cleared below.
        if (!map.has_action(action)) continue;
        for (const InputBinding& b : bindings) map.add_binding(action, b);
    }
    stash().clear();
}

void PadBindings::follow_setting() {
    if (PadSettings::enabled()) enable();
    else disable();
}

void PadBindings::add_button(std::string_view action, engine::input::JoyButton button) {
    InputMap& map = Input::map();
    ensure_action(map, action);
    const auto bindings = map.bindings(action);
    // This test is what lets apply() run again without piling up copies of the same button.
    const bool held = std::any_of(bindings.begin(), bindings.end(), [&](const InputBinding& b) {
        return b.kind == BindingKind::joy_button && b.joy_button == button;
    });
    if (!held) map.add_binding(action, InputBinding::joy_press(button));
}

void PadBindings::add_axis(std::string_view action, engine::input::JoyAxis axis, float direction) {
    InputMap& map = Input::map();
    ensure_action(map, action);
    const auto bindings = map.bindings(action);
    const bool held = std::any_of(bindings.begin(), bindings.end(), [&](const InputBinding& b) {
        // Only the side of the axis counts, not the size: -0.5 is the same as -1, and 0 counts as
        // positive. The new binding below gets its sign by the same rule.
        return b.kind == BindingKind::joy_axis && b.axis == axis && (b.axis_sign < 0.0f) == (direction < 0.0f);
    });
    if (!held) map.add_binding(action, InputBinding::joy_direction(axis, direction < 0.0f ? -1.0f : 1.0f));
}

std::size_t PadBindings::stashed_count() {
    std::size_t n = 0;
    for (const auto& entry : stash()) n += entry.second.size();
    return n;
}

void PadBindings::clear() { stash().clear(); }

}  // namespace game
