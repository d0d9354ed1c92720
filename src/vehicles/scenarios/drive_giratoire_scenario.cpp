/*
 * Takes each listed roundabout in turn, waits for its surroundings, and tries four
 * straight-through crossings a quarter turn apart. A crossing becomes two opposite points around
 * the centre, then a router path, then a lane polyline that RoundaboutCrossing drives. Results
 * accumulate in one tally across all places, and the pass thresholds apply to that total, so a
 * single undrivable crossing does not fail the run. The street graph must be found and the car
 * boarded before any crossing starts.
 */
#include "src/vehicles/scenarios/drive_giratoire_scenario.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/essais/scenario_launcher.h"
#include "src/rides/ride_router.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/lane_path.h"
#include "src/traffic/road_graph.h"
#include "src/vehicles/route_driver.h"
#include "src/vehicles/scenarios/drive_scenario_setup.h"
#include "src/vehicles/scenarios/roundabout_crossing.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

// Totals over all places; in_lane counts arrived crossings alone, so it never exceeds arrived.
struct Tally {
    int arrived = 0;
    int in_lane = 0;
};

// The reference parameters point into the caller's coroutine frame or static data, so the caller
// must await this task before they go away.
engine::Task<void> cross_place(ScenarioLauncher& r, engine::ObjectRef<VehicleBase> car, const RoundaboutPlace& place,
                               const std::shared_ptr<RideRouter>& router, KerbProbes& probes, Tally& tally) {
    const glm::dvec2 centre = TerrainManager::gps_to_world(place.lon, place.lat);
    // The radius is 65 + 60 = 125 m; if the wait fails, the place adds nothing to the tally.
    if (!co_await r._wait_area(centre, DriveGiratoireScenario::REACH + DriveGiratoireScenario::AREA_EXTRA, place.name)) co_return;
    int crossed = 0;
    for (int k = 0; k < 4 && car; ++k) {
        std::vector<glm::vec2> route = DriveGiratoireScenario::crossing_route(*router, place, k);
        if (route.empty()) continue;
        const CrossingResult res = co_await RoundaboutCrossing::drive(
            r, car, std::move(route), engine::format("%s, traversée %d", place.name, k + 1), probes);
        if (!res.arrived) continue;
        ++crossed;
        ++tally.arrived;
        if (res.off_road <= DriveGiratoireScenario::IN_LANE_S) ++tally.in_lane;
    }
    engine::log::report(engine::format("Scenario:   %s : traversé %d fois", place.name, crossed));
}

}  // namespace

glm::dvec2 DriveGiratoireScenario::crossing_direction(double heading) { return {std::sin(heading), std::cos(heading)}; }

std::shared_ptr<const RoadGraph> DriveGiratoireScenario::street_graph(const engine::SceneTree& tree) {
    if (std::shared_ptr<const RoadGraph> g = RideRouter::graph_in(tree)) return g;
    std::shared_ptr<const RoadGraph> g = RoadGraph::load_default();
    // A loaded graph without edges counts as no graph, since no route could come from it.
    return g && g->edge_count() > 0 ? g : nullptr;
}

std::vector<glm::vec2> DriveGiratoireScenario::crossing_route(RideRouter& router, const RoundaboutPlace& place, int k) {
    const glm::dvec2 centre = TerrainManager::gps_to_world(place.lon, place.lat);
    // For k = 1 the heading is about 1.97 rad and the direction (0.92, -0.39), so the crossing
    // runs from about (59.9, -25.3) to (-59.9, 25.3) m around the centre. Crossings k and k + 2
    // use the same two points in opposite directions.
    const glm::dvec2 dir = crossing_direction(k * std::numbers::pi / 2.0 + TURN_OFFSET);
    const std::optional<RoutePath> path = router.find_path(glm::vec2(centre + dir * REACH), glm::vec2(centre - dir * REACH));
    // The requested ends lie 130 m apart, so the limits keep paths between half and three times
    // that distance.
    if (!path || path->length < MIN_PATH || path->length > MAX_PATH) return {};
    std::vector<glm::vec2> route = LanePath::along(*router.graph(), path->edges, path->s0, path->s1);
    if (route.size() < 2) return {};
    if (LanePath::has_tight_turn(route)) {
        engine::log::report(engine::format("Scenario:   %s, traversée %d : demi-tour trop serré pour une voiture, non conduite",
                                           place.name, k + 1));
        return {};
    }
    return route;
}

engine::Task<void> DriveGiratoireScenario::run(ScenarioLauncher& r) {
    engine::ObjectRef<VehicleBase> car = co_await DriveScenarioSetup::test_car(r);
    if (!r._check(static_cast<bool>(car), "joueur et citadine")) co_return;
    // Taken before the traffic is turned off, because the traffic is its first source; the shared
    // pointer keeps the graph alive afterwards.
    const std::shared_ptr<const RoadGraph> graph = street_graph(*r.tree());
    if (!r._check(graph != nullptr, "graphe des rues")) co_return;
    const std::shared_ptr<RideRouter> router = RideRouter::create(graph);
    DriveScenarioSetup::traffic_off(*r.tree());
    co_await r._wait_sim(1.0);
    if (!co_await DriveScenarioSetup::board(r, car)) co_return;
    r._hold_traffic(true);
    KerbProbes probes;
    Tally tally;
    for (const RoundaboutPlace& place : PLACES) {
        // Losing the car leaves the loop rather than the method, so the checks still run and the
        // traffic hold is still lifted.
        if (!car) break;
        co_await cross_place(r, car, place, router, probes, tally);
    }
    r._check(tally.arrived >= MIN_ARRIVALS,
             engine::format("traversées menées au bout : %d (au moins %d)", tally.arrived, MIN_ARRIVALS));
    r._check(tally.in_lane >= MIN_IN_LANE, engine::format("traversées dans la voie : %d (au moins %d)", tally.in_lane, MIN_IN_LANE));
    RouteDriver::release();
    r._hold_traffic(false);
}

}  // namespace game
