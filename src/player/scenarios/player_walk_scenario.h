#pragma once
// The scenario "player_walk": the player walks forward for 2.5 s (walking for the first second,
// running after), animated, on the ground, with footsteps.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class PlayerWalkScenario {
public:
    static constexpr double HOLD = 2.5;        // s of "move_forward"
    static constexpr double MIN_DISTANCE = 2.0;  // m covered

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
