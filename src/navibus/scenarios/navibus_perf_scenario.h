#pragma once
// The scenario "navibus_perf": what the ferries cost to draw. The first boat is docked at its
// first pontoon for an hour; from three viewpoints about its hull (the quay, the deck, off
// shore) the whole ferry network is shown (A) and hidden (B) in turn eight times, and the
// frames per second, GPU time, draw calls and triangles of each side are printed as "PERF_AB
// navibus" lines. Printed, not judged. Without a display there is nothing to measure.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class NavibusPerfScenario {
public:
    static constexpr const char* NAME = "navibus_perf";
    static constexpr double SETTLE = 1.0;     // s after each switch
    static constexpr double MEASURE = 1.5;    // s of each measurement
    static constexpr int TURNS = 8;           // switches per viewpoint
    static constexpr double DOCKED = 3600.0;  // s the boat waits at its pontoon
    static constexpr double AREA = 150.0;     // m around the hull built first
    static constexpr double READY_WAIT = 60.0;  // s
    static constexpr double WARM_UP = 6.0;    // s before the first viewpoint
    static constexpr double VIEW_SETTLE = 3.0;  // s at a viewpoint before its switches
    static constexpr float CAMERA_FAR = 4000.0f;  // m

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
