/*
 * Turns input events into action states and a queue of events for the game. parse_input_event()
 * first matches the action list to the map, then updates the device state, merges the event into
 * the actions it matches and queues it for next_event(). An action combines what its devices hold
 * with what code presses; recompute() does this and stamps the frame of a press or release. The
 * "just pressed" queries compare those stamps with the counter that begin_frame() advances.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input_state.h"

namespace engine::input {
namespace detail {

// Built on first use, so there is no dependence on the initialisation order of other globals.
State& state() {
    static State s;
    return s;
}

}  // namespace detail

namespace {

using detail::ActionState;
using detail::Contribution;
using detail::State;
using detail::state;

// Events nobody drains (a tool without a main loop) must not pile up for ever.
constexpr size_t MAX_QUEUED_EVENTS = 4096;

// Must follow every change to an action's contributions or code press. With two keys held, letting
// one go leaves pressed true, so no release is stamped.
void recompute(ActionState& a, std::uint64_t frame) {
    bool pressed = a.code_pressed;
    float strength = a.code_pressed ? a.code_strength : 0.0f;
    float raw = strength;
    for (int i = 0; i < a.contribution_count; ++i) {
        const Contribution& c = a.contributions[static_cast<size_t>(i)];
        if (c.pressed) {
            pressed = true;
            strength = std::max(strength, c.strength);
        }
        // Counted even when the contribution is not pressed, so a slight stick movement can show
        // in the raw strength while strength stays 0.
        raw = std::max(raw, c.raw_strength);
    }
    // Both edges are found against the old a.pressed, so the stamps have to come before it is
    // overwritten.
    if (pressed && !a.pressed) a.pressed_frame = frame;
    if (!pressed && a.pressed) a.released_frame = frame;
    a.pressed = pressed;
    a.strength = strength;
    a.raw_strength = raw;
}

// Keeps what the action's devices hold through bindings it still has; a removed binding can
// send no release, so what it held is let go now.
void keep_bound_contributions(ActionState& a, std::span<const InputBinding> bindings, std::uint64_t frame) {
    // Removal fills the gap with the last entry. Going backwards, that entry has already been
    // checked, so none is skipped.
    for (int c = a.contribution_count - 1; c >= 0; --c) {
        const InputBinding& held = a.contributions[static_cast<size_t>(c)].binding;
        if (std::find(bindings.begin(), bindings.end(), held) != bindings.end()) continue;
        a.contributions[static_cast<size_t>(c)] = a.contributions[static_cast<size_t>(--a.contribution_count)];
    }
    // If nothing holds the action any more, this stamps the release.
    recompute(a, frame);
}

// Follows the map: new actions get a state, removed ones lose it, changed ones keep only
// what their remaining bindings hold.
void sync_actions(State& s) {
    // Queries by name come through here as well, so the unchanged case has to stay cheap.
    if (s.map_revision_seen == s.map.revision()) return;
    // The new list follows the map's order. apply_to_actions() relies on it, using one index for
    // both the map and s.actions.
    std::vector<ActionState> next(s.map.action_count());
    for (size_t i = 0; i < next.size(); ++i) {
        const std::string& name = s.map.action_name(i);
        const std::uint64_t revision = s.map.action_revision(name);
        const auto old = std::find_if(s.actions.begin(), s.actions.end(),
                                      [&](const ActionState& a) { return a.name == name; });
        if (old != s.actions.end()) {
            // Moving the old state keeps its press and release stamps, so editing the map does not
            // make a held action look newly pressed.
            next[i] = std::move(*old);
            if (next[i].map_revision != revision) keep_bound_contributions(next[i], s.map.bindings_at(i), s.frame);
        } else {
            next[i].name = name;
        }
        next[i].map_revision = revision;
    }
    s.actions = std::move(next);
    s.map_revision_seen = s.map.revision();
}

// The pointer leads into s.actions and holds until a sync after a map change replaces that vector,
// so use it at once and do not store it.
ActionState* find_action(std::string_view name) {
    State& s = state();
    sync_actions(s);
    for (ActionState& a : s.actions) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

// Keeps at most one entry per pair of device and binding, so two pads on the same binding hold the
// action independently.
void set_contribution(ActionState& a, const InputBinding& binding, int device, const BindingMatch& m) {
    int at = -1;
    for (int i = 0; i < a.contribution_count; ++i) {
        const Contribution& c = a.contributions[static_cast<size_t>(i)];
        if (c.device == device && c.binding == binding) at = i;
    }
    // A raw strength above 0 keeps the entry even when it is not pressed, since recompute() needs
    // it for the raw value.
    const bool holds = m.pressed || m.raw_strength > 0.0f;
    if (!holds) {
        if (at >= 0) a.contributions[static_cast<size_t>(at)] = a.contributions[static_cast<size_t>(--a.contribution_count)];
        return;
    }
    if (at < 0) {
        // When the table is full a new holder is ignored, while those already in it can still be
        // updated or removed.
        if (a.contribution_count == detail::MAX_CONTRIBUTIONS) return;
        at = a.contribution_count++;
    }
    a.contributions[static_cast<size_t>(at)] = Contribution{binding, device, m.strength, m.raw_strength, m.pressed};
}

void apply_to_actions(State& s, const InputEvent& event) {
    for (size_t i = 0; i < s.actions.size(); ++i) {
        const ActionMatch m = s.map.match_at(i, event);
        if (!m.match.matched) continue;
        ActionState& a = s.actions[i];
        if (event.kind == EventKind::action) {
            // Action events share these fields with action_press() and action_release(), so either
            // route can end a press made by the other.
            a.code_pressed = m.match.pressed;
            a.code_strength = m.match.strength;
        } else {
            // A key repeat brings no change to what is held.
            if (event.echo) continue;
            const InputBinding& binding = s.map.bindings_at(i)[static_cast<size_t>(m.binding_index)];
            set_contribution(a, binding, event.device, m.match);
        }
        recompute(a, s.frame);
    }
}

}  // namespace

void detail::release_joypad(State& s, int device) {
    sync_actions(s);
    for (ActionState& a : s.actions) {
        for (int c = a.contribution_count - 1; c >= 0; --c) {
            const Contribution& held = a.contributions[static_cast<size_t>(c)];
            // The device number alone is not enough: entries from other kinds of binding may carry
            // the same number and must stay.
            if (held.binding.is_joypad() && held.device == device) {
                a.contributions[static_cast<size_t>(c)] = a.contributions[static_cast<size_t>(--a.contribution_count)];
            }
        }
        recompute(a, s.frame);
    }
}

InputMap& Input::map() { return state().map; }

void Input::begin_frame() {
    State& s = state();
    // Advanced before the sync, so that releases caused by a changed map are stamped with the new
    // frame.
    ++s.frame;
    s.mouse_motion = glm::vec2(0.0f);
    sync_actions(s);
}

std::uint64_t Input::frame() { return state().frame; }

void Input::parse_input_event(const InputEvent& event) {
    State& s = state();
    sync_actions(s);
    detail::apply_device_event(s, event);
    apply_to_actions(s, event);
    // The state is already updated at this point, so an event refused by a full queue still counts
    // for the action queries.
    if (s.queue.size() - s.queue_head >= MAX_QUEUED_EVENTS) {
        if (!s.queue_full_warned) log::warning("Input", "file d'événements pleine, événements non distribués");
        s.queue_full_warned = true;
        return;
    }
    s.queue.push_back(event);
}

bool Input::next_event(InputEvent& out) {
    State& s = state();
    if (s.queue_head >= s.queue.size()) return false;
    // Advancing a head index avoids shifting the vector. Storage is reset once the last event is
    // taken, so events added during a drain simply follow.
    out = std::move(s.queue[s.queue_head++]);
    if (s.queue_head == s.queue.size()) {
        s.queue.clear();
        s.queue_head = 0;
        s.queue_full_warned = false;
    }
    return true;
}

bool Input::is_action_pressed(std::string_view action) {
    const ActionState* a = find_action(action);
    return a && a->pressed;
}

bool Input::is_action_just_pressed(std::string_view action) {
    const ActionState* a = find_action(action);
    // Can be true while is_action_pressed() is false, when the release came in the same frame.
    return a && a->pressed_frame == state().frame;
}

bool Input::is_action_just_released(std::string_view action) {
    const ActionState* a = find_action(action);
    return a && a->released_frame == state().frame;
}

float Input::action_strength(std::string_view action) {
    const ActionState* a = find_action(action);
    return a ? a->strength : 0.0f;
}

float Input::action_raw_strength(std::string_view action) {
    const ActionState* a = find_action(action);
    return a ? a->raw_strength : 0.0f;
}

float Input::get_axis(std::string_view negative, std::string_view positive) {
    return action_strength(positive) - action_strength(negative);
}

glm::vec2 Input::get_vector(std::string_view negative_x, std::string_view positive_x,
                            std::string_view negative_y, std::string_view positive_y, float deadzone) {
    // Raw strengths are used so that the dead zone is applied once, to the length, and not to each
    // axis on its own.
    const glm::vec2 v(action_raw_strength(positive_x) - action_raw_strength(negative_x),
                      action_raw_strength(positive_y) - action_raw_strength(negative_y));
    if (deadzone < 0.0f) {
        const InputMap& m = map();
        deadzone = 0.25f * (m.deadzone(negative_x) + m.deadzone(positive_x) + m.deadzone(negative_y) +
                            m.deadzone(positive_y));
    }
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // The second test protects the divisions below when v is zero and the dead zone is not
    // positive.
    if (length <= deadzone || length <= 0.0f) return glm::vec2(0.0f);
    // Both axes at 1 give a length of about 1.41, brought back to (0.71, 0.71).
    if (length > 1.0f) return v / length;
    // Radial: the length is rescaled from the dead zone's edge, the direction kept.
    const float scaled = deadzone >= 1.0f ? 0.0f : (length - deadzone) / (1.0f - deadzone);
    // With v = (0.6, 0) and a dead zone of 0.2, scaled is 0.4 / 0.8 = 0.5 and the result is (0.5,
    // 0).
    return v * (scaled / length);
}

void Input::action_press(std::string_view action, float strength) {
    ActionState* a = find_action(action);
    if (!a) return;
    // A strength of 0 still counts as pressed. If a device already holds the action, no new press
    // is stamped.
    a->code_pressed = true;
    a->code_strength = std::clamp(strength, 0.0f, 1.0f);
    recompute(*a, state().frame);
}

void Input::action_release(std::string_view action) {
    ActionState* a = find_action(action);
    if (!a) return;
    a->code_pressed = false;
    a->code_strength = 0.0f;
    // The action stays pressed if a device still holds it.
    recompute(*a, state().frame);
}

void Input::set_backend(InputBackend* backend) { state().backend = backend; }

void Input::clear() {
    State& s = state();
    InputBackend* backend = s.backend;
    // Assigned in place, so a reference obtained from map() stays valid and sees the reset map.
    // The backend is carried over, as it is set from outside.
    s = State{};
    s.backend = backend;
}

}  // namespace engine::input
