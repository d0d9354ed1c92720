#pragma once
// Vault: onto a low wall ahead (0.35 to 1.2 m high, flat free top) in 0.42 s, the body placed
// along a rising then forward curve; it lands walking on at half the walk speed.

#include "src/player/player_state.h"

namespace game {

class VaultState : public PlayerState {
public:
    static constexpr double DURATION = 0.42;  // s

    using PlayerState::PlayerState;
    // The player's `try_vault`: the three probes, the height and the room on top; changes to
    // "Vault" when they all pass.
    [[nodiscard]] static bool try_start(Player& player);

    void enter() override;
    void exit() override;
    void physics_update(double delta) override;

private:
    double t_ = 0.0;  // s since enter
};

}  // namespace game
