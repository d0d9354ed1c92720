#pragma once
// Fly: the test mode's free flight, entered and left with the F key. The move keys follow the
// camera pivot, pitch included; "jump" climbs, "crouch" descends; the body still collides.

#include "src/player/player_state.h"

namespace game {

class FlyState : public PlayerState {
public:
    using PlayerState::PlayerState;
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;
};

}  // namespace game
