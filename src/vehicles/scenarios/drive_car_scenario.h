#pragma once
// The scenario "drive_car": a first drive. The test car stands on the ground, the player
// boards it with the interact key, it drives off at full throttle, the speedometer and the
// engine follow, and it stays on its wheels.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class DriveCarScenario {
public:
    static constexpr const char* NAME = "drive_car";
    static constexpr double DRIVE = 3.0;          // s of full throttle
    static constexpr double MIN_DISTANCE = 5.0;   // m driven

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
