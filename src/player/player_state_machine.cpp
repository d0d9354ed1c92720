/*
 * Keeps the named movement states and passes input, physics steps and frame updates to the current
 * one. States are registered first, start enters the first of them, and change_state then moves
 * between them; until then the forwarded calls do nothing.
 */
#include "src/player/player_state_machine.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace game {

void PlayerStateMachine::add_state(std::string name, std::unique_ptr<PlayerState> state) {
    for (auto& [n, s] : states_) {
        if (n == name) {
            // When the state being replaced is the current one, the pointer moves to the new
            // object before the old is destroyed by the assignment below. Neither enter nor exit
            // is called.
            if (current_ == s.get()) current_ = state.get();
            s = std::move(state);
            return;
        }
    }
    states_.emplace_back(std::move(name), std::move(state));
}

PlayerState* PlayerStateMachine::find(std::string_view name) const {
    for (const auto& [n, s] : states_) {
        if (n == name) return s.get();
    }
    return nullptr;
}

PlayerState* PlayerStateMachine::state(std::string_view name) const { return find(name); }

void PlayerStateMachine::start(std::string_view name) {
    PlayerState* s = find(name);
    if (!s) return;
    current_ = s;
    current_name_.assign(name);
    s->enter();
}

void PlayerStateMachine::change_state(std::string_view name) {
    PlayerState* next = find(name);
    if (!next) {
        engine::log::warning_line(engine::format("PlayerStateMachine: État inconnu '%s'", std::string(name).c_str()));
        return;
    }
    if (next == current_) return;
    if (current_) current_->exit();
    // Name and pointer change between exit and enter, so a state may ask for another change from
    // its own enter.
    current_name_.assign(name);
    current_ = next;
    next->enter();
}

void PlayerStateMachine::handle_input(const engine::input::InputEvent& event) {
    if (current_) current_->handle_input(event);
}

void PlayerStateMachine::physics_update(double delta) {
    if (current_) current_->physics_update(delta);
}

void PlayerStateMachine::update(double delta) {
    if (current_) current_->update(delta);
}

void PlayerStateMachine::cleanup() {
    // The states drop their references while all of them still exist; exit is not called.
    for (auto& [n, s] : states_) s->cleanup();
    states_.clear();
    current_ = nullptr;
    current_name_.clear();
    player_ = nullptr;
}

}  // namespace game
