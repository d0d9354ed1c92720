#pragma once
// The scenario "drive_underpass": the test car is steered along the axis of the underpass of
// Quai André-Morice and must drive through it on its floor, upright, never onto the slab above.

#include <cstdint>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class DriveUnderpassScenario {
public:
    static constexpr const char* NAME = "drive_underpass";
    static constexpr int64_t WAY = 112564826;      // the map way of the underpass
    static constexpr double SPEED = 8.5;           // m/s along the axis
    static constexpr double RUN_IN = 15.0;         // m before the cut where the car starts
    static constexpr double RUN_OUT = 8.0;         // m past the covered stretch to reach
    static constexpr double ABOVE_FLOOR = 1.2;     // m, highest the car may stand above the floor
    static constexpr double UPRIGHT = 0.9;         // least vertical part of the car's up axis
    static constexpr double TIME_LIMIT = 25.0;     // s
    static constexpr double STALL = 2.0;           // s without progress that ends the drive
    static constexpr double AREA_MARGIN = 80.0;    // m around the underpass's bounds
    static constexpr double START_LIFT = 0.8;      // m above the floor at the start
    static constexpr double STEER_BACK = 1.5;      // 1/s, pull back toward the axis per metre off it
    static constexpr double AIM_AHEAD = 2.0;       // m along the axis where the direction is read

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
