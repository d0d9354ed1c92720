#pragma once
// NPCStateMachine: the pedestrian's behaviour states by name, exactly one current once started.
// Changing to the current state does nothing (its timers run on); an unknown name is warned
// about and ignored. While a state's `exit` runs the machine still names the old state, while
// `enter` runs the new one. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/signal.h"
#include "src/npc/npc_state.h"

namespace game {

class NPCStateMachine {
public:
    explicit NPCStateMachine(NPCBase& npc) : npc_(&npc) {}

    // (old name, new name) at each effective change; `start` emits nothing.
    engine::Signal<std::string_view, std::string_view> state_changed;

    // --- commands
    // Stores `state` under `name`, replacing a state of that name.
    void add_state(std::string name, std::unique_ptr<NPCState> state);
    // Makes the named state current and enters it; a name it does not hold does nothing.
    void start(std::string_view initial_state);
    void change_state(std::string_view new_state_name);
    void physics_update(double delta);
    void update(double delta);
    // Every state drops its references, the table empties, the current state and the body go.
    void cleanup();

    // --- queries
    [[nodiscard]] NPCBase* npc() const { return npc_; }
    [[nodiscard]] NPCState* current_state() const { return current_; }
    [[nodiscard]] const std::string& current_state_name() const { return current_name_; }
    [[nodiscard]] const std::string& get_current_state_name() const { return current_name_; }
    [[nodiscard]] bool is_in_state(std::string_view state_name) const { return current_name_ == state_name; }
    // The state of that name, or nullptr.
    [[nodiscard]] NPCState* state(std::string_view name) const;
    [[nodiscard]] int state_count() const { return static_cast<int>(states_.size()); }
    // The names in the order they were first added.
    [[nodiscard]] std::vector<std::string_view> state_names() const;

private:
    NPCBase* npc_;
    std::vector<std::pair<std::string, std::unique_ptr<NPCState>>> states_;
    NPCState* current_ = nullptr;
    std::string current_name_;
};

}  // namespace game
