#pragma once
// PlayerState: the base of the player's movement states. A state moves the body in its physics
// update; every operation does nothing unless the state overrides it. `cleanup` drops the
// references to the body and the machine.

#include "engine/input/input_event.h"

namespace game {

class Player;
class PlayerStateMachine;

class PlayerState {
public:
    PlayerState(Player& player, PlayerStateMachine& machine) : player_(&player), machine_(&machine) {}
    virtual ~PlayerState() = default;
    PlayerState(const PlayerState&) = delete;
    PlayerState& operator=(const PlayerState&) = delete;

    virtual void enter() {}
    virtual void exit() {}
    virtual void handle_input(const engine::input::InputEvent&) {}
    virtual void physics_update(double) {}
    virtual void update(double) {}
    virtual void cleanup() {
        player_ = nullptr;
        machine_ = nullptr;
    }

protected:
    [[nodiscard]] Player& player() const { return *player_; }
    [[nodiscard]] PlayerStateMachine& machine() const { return *machine_; }

private:
    Player* player_;               // the body owns the machine, which owns this state
    PlayerStateMachine* machine_;
};

}  // namespace game
