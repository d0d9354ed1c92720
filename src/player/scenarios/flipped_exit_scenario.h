#pragma once
// The scenario "sortie_voiture_flanc": the player gets out of the test car lying on its left
// side, its right side and its roof, stands on the ground beside it and walks, sees the right
// prompt at the wheel and on foot, rights the car with the interact key and drives it again.

#include <array>
#include <string_view>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

struct FlipPose {
    std::string_view name;
    double roll = 0.0;  // rad about the car's forward (+z) axis
};

class FlippedExitScenario {
public:
    static constexpr const char* NAME = "sortie_voiture_flanc";
    static constexpr double PI = 3.14159265358979323846;
    static constexpr std::array<FlipPose, 3> POSES{{{"flanc gauche", -PI / 2.0}, {"flanc droit", PI / 2.0}, {"toit", PI}}};
    static constexpr double NEAR_CAR = 6.0;      // m, farthest exit spot from the car
    static constexpr double PROMPT_AT = 2.4;     // m from the car where the on-foot prompt is read
    static constexpr double WALK_HOLD = 0.6;     // s per move key
    static constexpr double WALK_MIN = 1.0;      // m
    static constexpr double DRIVE_HOLD = 2.5;    // s of throttle at the end
    static constexpr double DRIVE_MIN = 3.0;     // m

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
