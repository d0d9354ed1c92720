#pragma once
// The scenario "tram_commerce": one tram of each line through the junction that lines 1, 2 and 3
// share at Commerce, the game run four times faster; the junction is never entered by two trams
// at once, no two bodies ever overlap, and at least two trams get through.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class TramCommerceScenario {
public:
    static constexpr const char* NAME = "tram_commerce";
    static constexpr double AREA = 150.0;          // m around the junction built first
    static constexpr double BEFORE_SPAN = 70.0;    // m before its span a tram's head starts
    static constexpr double SHARED_BACK = 57.5;    // m further back on a run shared with a line used: a tram + 15 m
    static constexpr double PLAYER_CLEAR = 6.0;    // m from every line of the player's spot
    static constexpr double SPEED = 4.0;           // times the normal speed
    static constexpr double RUN_LIMIT = 180.0;     // s of network time at most
    static constexpr double RUN_LEAST = 60.0;      // s of network time at least before an early end
    static constexpr int PASSED_ENOUGH = 2;        // trams through the junction for an early end
    static constexpr double CAPTURE_AFTER = 12.0;  // s of network time

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
