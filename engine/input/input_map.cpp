/*
 * Keeps a list of named actions, each with a dead zone and bindings, and tells how an input event
 * stands against one of them. Names are matched exactly, by linear search. Edits that take effect
 * raise a shared revision counter, so a reader can compare numbers to see that something changed.
 * The event queries go through match, which finds the action's index and leaves the decision to
 * match_at.
 */
#include "engine/input/input_map.h"

#include <algorithm>

namespace engine::input {

// The pointer aims into actions_, so adding or erasing an action may leave it dangling: use it at
// once.
const InputMap::Action* InputMap::find(std::string_view name) const {
    for (const Action& a : actions_) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

InputMap::Action* InputMap::find(std::string_view name) {
    return const_cast<Action*>(static_cast<const InputMap*>(this)->find(name));
}

// The map's counter goes up first and the action takes its new value, so no two actions share a
// number. From 1, adding two actions stamps 2 and 3; rebinding the first then stamps it 4 and
// leaves the other at 3.
void InputMap::touch(Action& action) {
    ++revision_;
    action.revision = revision_;
}

bool InputMap::add_action(std::string_view name, float deadzone) {
    if (name.empty() || find(name)) return false;
    actions_.push_back(Action{std::string(name), deadzone, {}, 0});
    touch(actions_.back());
    return true;
}

void InputMap::erase_action(std::string_view name) {
    const auto it = std::find_if(actions_.begin(), actions_.end(),
                                 [&](const Action& a) { return a.name == name; });
    if (it == actions_.end()) return;
    actions_.erase(it);
    // No action is left to stamp, so only the map's counter tells of the removal. Later actions
    // move down one index.
    ++revision_;
}

bool InputMap::has_action(std::string_view name) const { return find(name) != nullptr; }

std::vector<std::string> InputMap::actions() const {
    std::vector<std::string> names;
    names.reserve(actions_.size());
    for (const Action& a : actions_) names.push_back(a.name);
    return names;
}

void InputMap::set_deadzone(std::string_view action, float deadzone) {
    if (Action* a = find(action)) {
        a->deadzone = std::clamp(deadzone, 0.0f, 1.0f);
        touch(*a);
    }
}

float InputMap::deadzone(std::string_view action) const {
    const Action* a = find(action);
    return a ? a->deadzone : DEFAULT_DEADZONE;
}

bool InputMap::add_binding(std::string_view action, const InputBinding& binding) {
    Action* a = find(action);
    if (!a || std::find(a->bindings.begin(), a->bindings.end(), binding) != a->bindings.end()) {
        return false;
    }
    a->bindings.push_back(binding);
    touch(*a);
    return true;
}

bool InputMap::erase_binding(std::string_view action, const InputBinding& binding) {
    Action* a = find(action);
    if (!a) return false;
    const auto it = std::find(a->bindings.begin(), a->bindings.end(), binding);
    if (it == a->bindings.end()) return false;
    a->bindings.erase(it);
    touch(*a);
    return true;
}

void InputMap::clear_bindings(std::string_view action) {
    if (Action* a = find(action)) {
        a->bindings.clear();
        touch(*a);
    }
}

bool InputMap::has_binding(std::string_view action, const InputBinding& binding) const {
    const Action* a = find(action);
    return a && std::find(a->bindings.begin(), a->bindings.end(), binding) != a->bindings.end();
}

std::span<const InputBinding> InputMap::bindings(std::string_view action) const {
    const Action* a = find(action);
    if (!a) return {};
    return a->bindings;
}

// Needs i below action_count(). An action event is judged by name alone and never reaches the
// bindings, so binding_index stays −1.
ActionMatch InputMap::match_at(size_t i, const InputEvent& event) const {
    const Action& a = actions_[i];
    ActionMatch result;
    if (event.kind == EventKind::action) {
        if (event.text == a.name) {
            result.match.matched = true;
            result.match.pressed = event.pressed;
            result.match.strength = event.pressed ? event.strength : 0.0f;
            result.match.raw_strength = result.match.strength;
        }
        return result;
    }
    // Bindings are tried in the order they were added; the first match wins, even if a later one
    // would match too.
    for (size_t b = 0; b < a.bindings.size(); ++b) {
        const BindingMatch m = a.bindings[b].match(event, a.deadzone);
        if (m.matched) {
            result.match = m;
            result.binding_index = static_cast<int>(b);
            return result;
        }
    }
    return result;
}

ActionMatch InputMap::match(std::string_view action, const InputEvent& event) const {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i].name == action) return match_at(i, event);
    }
    return {};
}

bool InputMap::event_is_action(const InputEvent& event, std::string_view action) const {
    return match(action, event).match.matched;
}

bool InputMap::event_is_action_pressed(const InputEvent& event, std::string_view action,
                                       bool allow_echo) const {
    if (event.echo && !allow_echo) return false;
    return match(action, event).match.pressed;
}

bool InputMap::event_is_action_released(const InputEvent& event, std::string_view action) const {
    const ActionMatch m = match(action, event);
    // An unrelated event is not pressed either, so matched tells a release from no match.
    return m.match.matched && !m.match.pressed;
}

std::uint64_t InputMap::action_revision(std::string_view action) const {
    const Action* a = find(action);
    // 0 cannot be a real stamp: revision_ starts at 1 and touch raises it before copying it.
    return a ? a->revision : 0;
}

void InputMap::clear() {
    actions_.clear();
    // The counter goes on instead of restarting, or a refilled map could show a number that a
    // reader has already seen.
    ++revision_;
}

}  // namespace engine::input
