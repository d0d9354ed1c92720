#pragma once
// The ground states: Idle, Walk and Run share one physics update (GroundState): water, floor,
// pending jump or vault, then the gait chosen by the input, "sprint" and the one-second hold,
// and the horizontal speed eased toward the target. Walk and Run add timed footsteps when the
// clips carry no contact calls.

#include <string_view>

#include "src/player/player_state.h"

namespace game {

class GroundState : public PlayerState {
public:
    static constexpr double WALK_TO_RUN_DELAY = 1.0;  // s of held movement before running

    using PlayerState::PlayerState;
    void physics_update(double delta) override;

protected:
    // True when the update went on to move the body (no change to water, air or jump).
    bool ground_update(double delta);
};

class IdleState : public GroundState {
public:
    using GroundState::GroundState;
    void enter() override;
};

// Walk and Run: the same state with its clip and footstep period.
class GaitState : public GroundState {
public:
    GaitState(Player& player, PlayerStateMachine& machine, bool running)
        : GroundState(player, machine), running_(running) {}
    void enter() override;
    void physics_update(double delta) override;

private:
    bool running_;
};

}  // namespace game
