#pragma once
// The scenario "drive_bridge": a car at walking pace nudges a pedestrian out of its way without
// hurting it, then the car is launched across Pont Anne-de-Bretagne and Pont Haudaudine.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class DriveBridgeScenario {
public:
    static constexpr const char* NAME = "drive_bridge";
    static constexpr double NUDGE_AHEAD = 6.0;     // m from the car to the pedestrian
    static constexpr double NUDGE_SPEED = 2.0;     // m/s, walking pace
    static constexpr double NUDGE_TIME = 5.0;      // s
    static constexpr double NUDGE_PAST = 8.0;      // m the car must cover
    static constexpr double NUDGE_CLEAR = 1.2;     // m, least distance of the pedestrian from the line
    static constexpr double NUDGE_UPRIGHT = 0.95;  // least vertical part of the car's up axis

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
