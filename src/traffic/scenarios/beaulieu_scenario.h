#pragma once
// BeaulieuScenario: the shopping centre's two scenarios. "beaulieu_entrees" walks in through
// the west and the south entrances up to the gallery floor. "beaulieu" drives a city car from
// outside the car park's north entrance into a free stall, walks to the central escalator,
// rides it up without any input, and walks into the gallery. Points come from the mission
// place "centre_beaulieu" and the interior file.

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/io/json_file.h"

namespace game {

class ScenarioLauncher;

class BeaulieuScenario {
public:
    static constexpr const char* NAME = "beaulieu";
    static constexpr const char* NAME_ENTREES = "beaulieu_entrees";
    static constexpr const char* PLACE = "centre_beaulieu";
    static constexpr const char* LANDMARK = "centre_beaulieu";
    static constexpr const char* CAR_NAME = "Citadine_Beaulieu";
    static constexpr double LANDING_WAIT = 35.0;    // s, longest teleport landing
    static constexpr double WALK_ENTREE = 25.0;     // s a walk of the entrance routes
    static constexpr double GALLERY_TOLERANCE = 0.5;  // m off the gallery point's height
    static constexpr double AREA_RADIUS = 200.0;    // m of map built around the start
    static constexpr double CAR_OUT = 6.0;          // m further out than the start
    static constexpr double CAR_LIFT = 0.8;         // m
    static constexpr double BESIDE_CAR = 2.5;       // m to the car's side
    static constexpr double DOOR_INSIDE = 8.0;      // m inside the north door
    static constexpr double CRUISE = 4.0;           // m/s
    static constexpr double WAYPOINT_REACH = 1.5;   // m
    static constexpr double DRIVE_TIME = 90.0;      // s of physics time
    static constexpr double PARKED_REACH = 1.6;     // m from the stall's point
    static constexpr double UPRIGHT = 0.95;         // least vertical share of the car's up axis
    static constexpr double STALL_CLEAR = 3.0;      // m from any occupied stall
    static constexpr double BEHIND_STALL = 5.5;     // m behind the parked car's nose
    static constexpr double WALK_PARKING = 40.0;    // s each walk to the landing
    static constexpr double WALK_ENTRY = 10.0;      // s to the escalator's entry
    static constexpr double ENTRY_PAST_FOOT = 0.5;  // m
    static constexpr double RIDE_TIME = 40.0;       // s
    static constexpr double RIDE_TOP_MARGIN = 0.15;  // m under the top's height: the ride is over
    static constexpr double RIDE_ARRIVED = 0.3;     // m under the top's height: carried up
    static constexpr double RIDE_DROP = 0.4;        // m under the entry: a fall
    static constexpr double RIDE_SHOT_FROM = 6.0;   // s into the ride
    static constexpr double RIDE_SHOT_TO = 6.1;     // s
    static constexpr double WALK_GALLERY = 15.0;    // s
    static constexpr double GALLERY_FLOOR = 0.4;    // m off the gallery point's height
    static constexpr glm::dvec2 STALL_TARGET{130.0, 25.5};  // mall grid
    static constexpr glm::vec3 AISLE{-61.0F, 0.0F, -25.0F};  // the aisle point, landmark frame

    static engine::Task<void> run(ScenarioLauncher& r);
    static engine::Task<void> run_entrees(ScenarioLauncher& r);

    // The plan point (x east, y north) of the mall grid's (u, v).
    [[nodiscard]] static glm::dvec2 plan_xy(double u, double v);
    // The index in "stalls" of the stall to park in: among the free ones (flag 0) with no
    // occupied stall within STALL_CLEAR m, the nearest to STALL_TARGET in plan metres, the first
    // in file order on a tie; nullopt when none qualifies.
    [[nodiscard]] static std::optional<size_t> free_stall(const engine::io::Json& data);
};

}  // namespace game
