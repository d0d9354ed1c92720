/*
 * Keeps a pedestrian's states in a small list searched by name and passes each physics and frame
 * step to the current one. `add_state` fills the list, then `start` or `change_state` picks from
 * it; until a state is entered the steps do nothing. The machine owns its states, and `current_`
 * only points into that list.
 */
#include "src/npc/npc_state_machine.h"

#include "engine/core/log.h"

namespace game {

void NPCStateMachine::add_state(std::string name, std::unique_ptr<NPCState> state) {
    for (auto& [n, s] : states_) {
        if (n != name) continue;
        // Replacing the current state keeps it current under the same name, without `exit` or
        // `enter`; the pointer must move before the old object is destroyed.
        if (current_ == s.get()) current_ = state.get();
        s = std::move(state);
        return;
    }
    states_.emplace_back(std::move(name), std::move(state));
}

NPCState* NPCStateMachine::state(std::string_view name) const {
    for (const auto& [n, s] : states_) {
        if (n == name) return s.get();
    }
    return nullptr;
}

std::vector<std::string_view> NPCStateMachine::state_names() const {
    std::vector<std::string_view> names;
    names.reserve(states_.size());
    // The views point into the stored names: adding a state or calling `cleanup` can leave them
    // dangling.
    for (const auto& entry : states_) names.emplace_back(entry.first);
    return names;
}

void NPCStateMachine::start(std::string_view initial_state) {
    NPCState* s = state(initial_state);
    if (!s) return;
    current_ = s;
    current_name_ = initial_state;
    current_->enter();
}

void NPCStateMachine::change_state(std::string_view new_state_name) {
    NPCState* next = state(new_state_name);
    if (!next) {
        engine::log::warning_line("NPCStateMachine: État inconnu '" + std::string(new_state_name) + "'");
        return;
    }
    if (current_ && current_name_ == new_state_name) return;
    // State names are short: the copy stays in the string's own buffer, allocating nothing.
    const std::string old_name = current_name_;
    if (current_) current_->exit();
    current_name_.assign(new_state_name);
    current_ = next;
    current_->enter();
    // Listeners hear of the change after the new state's `enter` has run.
    state_changed.emit(old_name, current_name_);
}

void NPCStateMachine::physics_update(double delta) {
    if (current_) current_->physics_update(delta);
}

void NPCStateMachine::update(double delta) {
    if (current_) current_->update(delta);
}

void NPCStateMachine::cleanup() {
    for (auto& entry : states_) entry.second->cleanup();
    states_.clear();
    current_ = nullptr;
    current_name_.clear();
    npc_ = nullptr;
}

}  // namespace game
