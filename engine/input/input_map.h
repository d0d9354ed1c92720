#pragma once
// The named actions of the game and the bindings that trigger them. Holds no pressed state:
// that lives in Input, which reads this map for every event.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_binding.h"

namespace engine::input {

// Dead zone of a new action: axes press from half their travel.
inline constexpr float DEFAULT_DEADZONE = 0.5f;

struct ActionMatch {
    BindingMatch match;     // how the event stands against the action
    int binding_index = -1; // the binding that matched, −1 for none (or an action event)
};

class InputMap {
public:
    // False (and nothing changed) when the action exists already.
    bool add_action(std::string_view name, float deadzone = DEFAULT_DEADZONE);
    void erase_action(std::string_view name);
    [[nodiscard]] bool has_action(std::string_view name) const;
    // Action names, in the order they were added.
    [[nodiscard]] std::vector<std::string> actions() const;

    void set_deadzone(std::string_view action, float deadzone);
    // DEFAULT_DEADZONE for an unknown action.
    [[nodiscard]] float deadzone(std::string_view action) const;

    // Adds a binding unless an equal one is there; false when it was there or the action is
    // missing.
    bool add_binding(std::string_view action, const InputBinding& binding);
    // False when the action had no such binding.
    bool erase_binding(std::string_view action, const InputBinding& binding);
    void clear_bindings(std::string_view action);
    [[nodiscard]] bool has_binding(std::string_view action, const InputBinding& binding) const;
    // Empty for an unknown action. Valid until the action's bindings change.
    [[nodiscard]] std::span<const InputBinding> bindings(std::string_view action) const;

    // How `event` stands against `action`: the first binding that the event matches, or the
    // action event of that name.
    [[nodiscard]] ActionMatch match(std::string_view action, const InputEvent& event) const;
    [[nodiscard]] bool event_is_action(const InputEvent& event, std::string_view action) const;
    // The event presses the action (key repeats excluded unless `allow_echo`).
    [[nodiscard]] bool event_is_action_pressed(const InputEvent& event, std::string_view action,
                                               bool allow_echo = false) const;
    [[nodiscard]] bool event_is_action_released(const InputEvent& event, std::string_view action) const;

    // Bumped at every change of an action's bindings or dead zone, or of the action list;
    // lets Input drop what a removed binding was holding down.
    [[nodiscard]] std::uint64_t revision() const { return revision_; }
    [[nodiscard]] std::uint64_t action_revision(std::string_view action) const;

    void clear();

    // Index-based walk for Input's per-event loop (no lookups, no allocation).
    [[nodiscard]] size_t action_count() const { return actions_.size(); }
    [[nodiscard]] const std::string& action_name(size_t i) const { return actions_[i].name; }
    [[nodiscard]] ActionMatch match_at(size_t i, const InputEvent& event) const;
    [[nodiscard]] std::span<const InputBinding> bindings_at(size_t i) const { return actions_[i].bindings; }

private:
    struct Action {
        std::string name;
        float deadzone = DEFAULT_DEADZONE;
        std::vector<InputBinding> bindings;
        std::uint64_t revision = 0;
    };

    [[nodiscard]] const Action* find(std::string_view name) const;
    [[nodiscard]] Action* find(std::string_view name);
    void touch(Action& action);

    std::vector<Action> actions_;
    std::uint64_t revision_ = 1;
};

}  // namespace engine::input
