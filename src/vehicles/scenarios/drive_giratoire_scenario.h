#pragma once
// The scenario "drive_giratoire": the route autopilot drives the test car across six
// roundabouts of the city, up to four crossings each, along the lane, and the crossings must
// end without kerb strikes or stalls against kerbs.

#include <array>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/task.h"

namespace engine {
class SceneTree;
}

namespace game {

class RideRouter;
class RoadGraph;
class ScenarioLauncher;

// A roundabout the scenario crosses.
struct RoundaboutPlace {
    const char* name;
    double lon;   // degrees
    double lat;   // degrees
};

class DriveGiratoireScenario {
public:
    static constexpr const char* NAME = "drive_giratoire";
    static constexpr double REACH = 65.0;          // m, half length of a crossing
    static constexpr double AREA_EXTRA = 60.0;     // m built around a crossing's reach
    static constexpr double TURN_OFFSET = 0.4;     // rad, first crossing direction
    static constexpr double MIN_PATH = 65.0;       // m, shortest path driven
    static constexpr double MAX_PATH = 390.0;      // m, longest path driven
    static constexpr int MIN_ARRIVALS = 13;
    static constexpr int MIN_IN_LANE = 9;
    static constexpr double IN_LANE_S = 1.0;       // s off the carriageway at most for a crossing in lane
    static constexpr std::array<RoundaboutPlace, 6> PLACES{
        RoundaboutPlace{"place de la République", -1.55465, 47.205272},
        RoundaboutPlace{"rond-point du Pont-Morand", -1.554734, 47.220091},
        RoundaboutPlace{"giratoire du quai de Malakoff", -1.536837, 47.213135},
        RoundaboutPlace{"place de Jacksonville", -1.572973, 47.206673},
        RoundaboutPlace{"rond-point des Marguyonnes", -1.562796, 47.192619},
        RoundaboutPlace{"place Édouard-Normand", -1.563259, 47.218655},
    };

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    // The ground direction (x, z) at a heading, turned as the game turns a car: 0 along +z,
    // a quarter turn along +x.
    [[nodiscard]] static glm::dvec2 crossing_direction(double heading);
    // The traffic node's road graph; while the traffic is not there, the road graph file itself.
    [[nodiscard]] static std::shared_ptr<const RoadGraph> street_graph(const engine::SceneTree& tree);
    // The lane route of crossing `k` (0..3) of `place`, empty when there is none a car can drive.
    [[nodiscard]] static std::vector<glm::vec2> crossing_route(RideRouter& router, const RoundaboutPlace& place, int k);
};

}  // namespace game
