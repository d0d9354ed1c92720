#pragma once
// PlayerStateMachine: the player's movement states by name, one current at a time. Changing to
// the current state does nothing; an unknown name is logged and ignored. Inside a state's
// `enter` the machine already reports the new name, inside `exit` still the old one.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/player/player_state.h"

namespace game {

class PlayerStateMachine {
public:
    explicit PlayerStateMachine(Player& player) : player_(&player) {}

    [[nodiscard]] Player* player() const { return player_; }

    // Registers `state` under `name`, or replaces the state of that name.
    void add_state(std::string name, std::unique_ptr<PlayerState> state);
    // Makes a registered state current and enters it (no exit of anything).
    void start(std::string_view name);
    void change_state(std::string_view name);

    void handle_input(const engine::input::InputEvent& event);
    void physics_update(double delta);
    void update(double delta);

    [[nodiscard]] const std::string& get_current_state_name() const { return current_name_; }
    [[nodiscard]] bool is_in_state(std::string_view name) const { return current_name_ == name; }
    [[nodiscard]] PlayerState* current_state() const { return current_; }
    [[nodiscard]] PlayerState* state(std::string_view name) const;
    // Every state drops its references; the table, the current state and the body are dropped.
    void cleanup();

private:
    [[nodiscard]] PlayerState* find(std::string_view name) const;

    Player* player_;
    std::vector<std::pair<std::string, std::unique_ptr<PlayerState>>> states_;
    PlayerState* current_ = nullptr;
    std::string current_name_;
};

}  // namespace game
