#pragma once
// The driving test bench as the scenario "banc_conduite": the whole plan for the kind given
// by "--banc-type=" ("citadine" by default) on a test ground 3,000 m above the city, one
// "Scenario: " line per step, a check per sanity rule, under a camera of its own over the
// test ground. It runs in real time (about five minutes); "--banc-conduite" runs the same
// plan at machine speed in an empty world.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class DriveBenchScenario {
public:
    static constexpr const char* NAME = "banc_conduite";
    static constexpr const char* KIND_OPTION = "--banc-type=";
    static constexpr float HEIGHT = 3000.0f;  // m above the city
    static constexpr const char* CAMERA_NAME = "CameraBanc";
    static constexpr float CAMERA_HEIGHT = 5.0f;  // m above the test ground, at its origin

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& runner);
};

}  // namespace game
