#pragma once
// The scenario "bordure_quai_tram": the test car, at walking pace, into a sidewalk's kerb at 30°
// and into the long edge of the tram platform nearest the player. Each time the car's body must
// jump up along its up axis, then settle back down, and climb the step: 0.12 m at a kerb, 0.3 m
// above the track at a platform. Then the car drives the Pont-Morand roundabout's second crossing
// along its lane, and must lose no speed against a kerb on the way.

#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class KerbPlatformScenario {
public:
    static constexpr const char* NAME = "bordure_quai_tram";
    static constexpr double KMH = 10.0;
    static constexpr double KERB_ANGLE = 30.0;    // degrees between the car's heading and the kerb
    static constexpr double RUN_IN = 4.0;         // m before the edge where the car starts
    static constexpr double DRIVE_S = 5.0;        // s of driving at each edge
    static constexpr double SETTLE_S = 1.0;       // s the car is left to settle on its wheels first
    static constexpr double SEEK = 9.0;           // m across the lane the kerb is sought
    static constexpr double SEEK_STEP = 0.05;     // m
    static constexpr double STRAIGHT = 4.0;       // m either way along the kerb it must also stand
    static constexpr double KERB_MIN = 0.08;      // m, a drawn kerb step at least
    static constexpr double KERB_MAX = 0.25;      // m, and at most
    static constexpr int SPOTS = 8;               // places tried each way along the lane
    static constexpr double SPOT_STEP = 5.0;      // m between two of them
    static constexpr double PAST = 3.0;           // m beyond the kerb the way must be clear
    static constexpr double HALF_WIDTH = 0.9;     // m, half the car's width
    static constexpr double CLEAR = 12.0;         // m around an edge freed of parked cars
    static constexpr double PLATFORM_SEARCH = 800.0;  // m around the player a platform is sought
    static constexpr double PLATFORM_STEP = 0.2;  // m at least from the ground beside up to the platform
    // m along the platform's long edge from its middle where the car may meet it, tried in turn
    static constexpr std::array<double, 5> PLATFORM_SHIFTS{0.0, 8.0, -8.0, 16.0, -16.0};
    static constexpr double EDGE_GAP = 0.5;       // m short of the edge the way must be clear to
    static constexpr double UP_SPEED = 0.3;       // m/s up the car's up axis at least: a jolt up
    static constexpr double DOWN_SPEED = 0.1;     // m/s down it afterwards at least: settling back
    static constexpr size_t ROUNDABOUT = 1;       // the Pont-Morand roundabout in the roundabout scenario's places
    static constexpr int CROSSING = 1;            // and its crossing driven here
    static constexpr double KERB_RISE = 0.08;     // m the car climbs at a kerb at least
    static constexpr double PLATFORM_RISE = 0.2;  // m the car climbs at a platform at least

    // The car's motion along its up axis over an edge: the fastest up, then the fastest down
    // after it (m/s, positive), and how far the car rose above the lowest it had been before.
    struct Feel {
        double up = 0.0;
        double down_after = 0.0;
        double rise = 0.0;
    };
    // From the car's height and its speed along its up axis, tick by tick.
    [[nodiscard]] static Feel feel_of(const std::vector<double>& heights, const std::vector<double>& up_speeds);

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
