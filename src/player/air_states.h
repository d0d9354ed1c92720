#pragma once
// Jump and Fall: gravity, a little air control, and the landing on touch-down. Jump gives the
// take-off speed and turns to Fall once it stops rising; there is no jump from Fall.

#include "src/player/player_state.h"

namespace game {

class AirState : public PlayerState {
public:
    using PlayerState::PlayerState;

protected:
    // Gravity, air control and the move; true when the body came down in water (and the
    // state changed).
    bool air_move(double delta);
    // On the floor: lands and changes to Idle; true then.
    bool touch_down();
};

class JumpState : public AirState {
public:
    using AirState::AirState;
    void enter() override;
    void physics_update(double delta) override;
};

class FallState : public AirState {
public:
    using AirState::AirState;
    void enter() override;
    void physics_update(double delta) override;
};

}  // namespace game
