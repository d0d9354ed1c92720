#pragma once
// The scenario "tram_ride": a tram of the line from Commerce to Bouffay is put before Commerce,
// stops there exactly; the player boards it (its drawn feet never below the floor once the body
// is over it), walks aboard toward the rear without leaving the sections, sits on each seat of
// the module he is in with the camera showing him, rides to Bouffay and gets off onto the platform. No tram of the network overlaps another meanwhile.

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class TramRideScenario {
public:
    static constexpr const char* NAME = "tram_ride";
    static constexpr const char* FROM = "Commerce";
    static constexpr const char* TO = "Bouffay";
    static constexpr double AREA = 150.0;         // m around each stop built first
    static constexpr double START_NEAR = 60.0;    // m before Commerce of the first head tried
    static constexpr double START_FAR = 120.0;    // m before Commerce of the last
    static constexpr double START_STEP = 8.0;     // m
    static constexpr double START_WAIT = 60.0;    // s of tries
    static constexpr double STOP_TOLERANCE = 1.0;  // m from the stop's distance
    static constexpr double WALK_TIME = 3.0;      // s walking aboard toward the rear
    static constexpr float ROOM_MARGIN = 0.02f;   // m under the walking radius
    static constexpr float FOOT_SINK = 0.05f;     // m a drawn foot joint may sit below the floor (it stands 0.09 m above the sole)
    static constexpr float LEG_STRAY = 0.03f;     // m a drawn thigh or shin may differ from its length
    static constexpr double SEATED_WAIT = 1.2;    // s seated, and standing again, on each seat
    static constexpr double SEATED_SHARE = 0.001; // of the picture at least the seated player covers, drawn (his head alone: 0.4 %)

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
