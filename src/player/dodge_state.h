#pragma once
// Dodge: a quick step, 7.5 m/s easing to rest over 0.34 s (about 1.7 m), along the move input,
// else backwards, or sideways away from a sensed threat. A dodge starts only from the ground
// states, on the floor, on foot, after the cooldown of the previous one.

#include "src/player/player_state.h"

namespace game {

class DodgeState : public PlayerState {
public:
    static constexpr double DURATION = 0.34;  // s
    static constexpr float SPEED = 7.5f;      // m/s at the start
    static constexpr float COOLDOWN = 0.45f;  // s after a dodge ends

    using PlayerState::PlayerState;
    // The player's `try_dodge`: sets the direction and changes to "Dodge" when allowed.
    [[nodiscard]] static bool try_start(Player& player);

    void enter() override;
    void exit() override;
    void physics_update(double delta) override;

private:
    double t_ = 0.0;  // s since enter
};

}  // namespace game
