#pragma once
// The scenario "sortie_stationnement": a car parked at a kerb of the city, with another parked
// in front of it, pulls out of its place at walking pace, the wheel turned towards the road, as
// a player who has just taken it would; then the same car is driven into a free stretch of that
// kerb at 10 km/h and 30°. Neither the car in front nor the kerb may hold it still for more
// than a second with the accelerator down: it climbs, glances off or shoves. The kerb is felt:
// the car's body jumps along its up axis (a bump for the jolt detector) and climbs the step.

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;
class VehicleBase;

class KerbsideScenario {
public:
    static constexpr const char* NAME = "sortie_stationnement";
    static constexpr float SEARCH = 150.0F;       // m around the player where the parked car is sought
    static constexpr double PLACE_STEP = 6.0;     // m between two places along a kerb
    static constexpr double SAME_PLACE = 1.5;     // m: a record this near a place stands on it
    static constexpr double ROAD_PROBE = 2.2;     // m from the car's centre line: on the road side, on the carriageway
    static constexpr double KERB_SEEK = 2.5;      // m each way across the place the kerb is sought
    static constexpr double KERB_SEEK_STEP = 0.05; // m
    static constexpr double PULL_KMH = 8.0;
    static constexpr double PULL_TIME = 8.0;      // s at most to leave the place
    static constexpr double LEFT_PLACE = 2.0;     // m out towards the road: the car has left its place
    static constexpr double KERB_KMH = 10.0;
    static constexpr double KERB_ANGLE = 30.0;    // degrees between the car's heading and the kerb
    static constexpr double KERB_RUN_IN = 5.0;    // m before the kerb where the car starts
    static constexpr double KERB_TIME = 5.0;      // s of driving at the kerb
    static constexpr double KERB_CLEAR = 12.0;    // m around the kerb point freed of parked cars
    static constexpr double MAX_STILL = 1.0;      // s held still with the accelerator down
    static constexpr double STILL_SPEED = 0.3;    // m/s
    static constexpr double KERB_SETTLE = 1.2;    // s into the kerb run before the car's motion is watched
    static constexpr double KERB_LIFT = 0.3;      // m/s along the car's up axis at least: a bump is felt
    static constexpr double KERB_RISE = 0.08;     // m at least the car climbs onto the sidewalk

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
