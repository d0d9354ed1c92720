#pragma once
// The scenario "bus": a line-4 busway put a short run before "Duchesse Anne - Château" stops
// there precisely, its front door at the platform, doors open and sections on the road; it
// leaves again, and no two buses overlap meanwhile. Also the set-up the bus rides share: a bus
// of a line put before one of its stops, clear of junctions and of the other vehicles, with the
// player on the platform looking at the coming bus.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "src/bus/bus_route.h"

namespace game {

class BusNetwork;
class BusVehicle;
class ScenarioLauncher;
class TramTraffic;
class GuidedVehicle;
class RoadGraph;

// A bus put before a stop; empty (no network) when the set-up failed.
struct BusPlacement {
    engine::ObjectRef<BusNetwork> net;
    engine::ObjectRef<BusVehicle> bus;
    std::shared_ptr<BusRoute> route;
    BusStopPoint stop;
    [[nodiscard]] bool empty() const;
};

// Where a placed bus's head may stand: from `start` back to `lowest`, no other stop between.
struct RunInWindow {
    double start = 0.0;
    double lowest = 0.0;
};

class BusScenario {
public:
    static constexpr const char* NAME = "bus";
    static constexpr const char* ROUTE_REF = "4";
    static constexpr const char* STOP_NAME = "Duchesse Anne - Château";
    static constexpr double RUN_IN = 90.0;       // m before the stop where the bus is put
    static constexpr double PLACE_BACK = 60.0;   // m the placement may go further back
    static constexpr double PLACE_STEP = 8.0;    // m between the heads tried
    static constexpr double PLACE_WAIT = 60.0;   // s of retries
    static constexpr double PLACE_RETRY = 0.5;   // s between two tries of the window
    static constexpr double STOP_MARGIN = 1.0;   // m: an earlier stop moves the window this far past it
    static constexpr double MIN_RUN_IN = 40.0;   // m the bus runs at least before the stop, from rest
    static constexpr double READY_WAIT = 90.0;   // s for the network
    static constexpr double AREA = 150.0;        // m around the stop built first
    static constexpr double ARRIVE_LIMIT = 120.0;  // s
    static constexpr double LATE_AFTER = 30.0;     // s: a bus not at its stop by then is said to be late
    static constexpr double LATE_EVERY = 10.0;     // s between two lines saying what holds it
    static constexpr double LEAVE_LIMIT = 60.0;    // s to get LEAVE_DISTANCE past the stop
    static constexpr double LEAVE_DISTANCE = 25.0;  // m
    static constexpr double DEPART_LIMIT = 40.0;   // s for the bus to move off
    static constexpr double DEPART_SPEED = 1.0;    // m/s
    static constexpr double DOOR_WAIT = 3.0;       // s
    static constexpr double STOP_TOLERANCE = 1.0;  // m
    static constexpr double DOOR_REACH = 10.0;     // m from the front door to the platform point
    static constexpr double ROAD_TOLERANCE = 0.35;  // m between a section and the road surface
    static constexpr float FOOTPRINT_SHRINK = 0.15f;  // m off every side before the overlap test
    static constexpr double WATCH_REACH = 40.0;   // m between front sections of buses compared
    static constexpr double PLAYER_OUT = 1.5;     // m beyond the platform point
    static constexpr double PLAYER_LIFT = 0.3;    // m above the ground
    static constexpr double PROBE_LIFT = 3.0;     // m above the stop where the ground is probed
    static constexpr double LOOK_BACK = 30.0;     // m back along the route the player looks
    static constexpr double DOOR_SIDE_CLEAR = 0.5;  // m past the bus's side a stop's point must lie
    static constexpr double PLATFORM_OUT = 2.5;     // m further from the road the player may be moved, off the lanes
    static constexpr double PLATFORM_BACK = 6.0;    // m back along the road, toward the coming bus, likewise
    static constexpr double PLATFORM_STEP = 0.25;   // m between the spots tried
    static constexpr float LANE_MARGIN = 0.25f;     // m kept beyond the reach of the cars' obstacle probes
    static constexpr double PATH_REACH = 30.0;      // m of the bus's path either side of the stop kept clear of

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    // Puts a bus of line `ref` a run-in before the stop `stop_name` (of a route whose name ends
    // with `destination`), clear of junctions and vehicles, and the player on the platform.
    [[nodiscard]] static engine::Task<BusPlacement> place_before_stop(ScenarioLauncher& r, std::string ref, std::string stop_name,
                                                                      std::string destination = {});

    // --- parts of the set-up, on their own
    // The run-in window before a stop at `stop_distance` of a route with these stops.
    [[nodiscard]] static RunInWindow run_in_window(std::span<const TramStop> stops, double stop_distance);
    // The first head from the window's start back to its end, PLACE_STEP m apart, that the
    // junction traffic lets `bus` stand at; negative when none.
    [[nodiscard]] static double first_free_head(TramTraffic& traffic, const BusRoute& route, RunInWindow window,
                                                std::span<const GuidedVehicle* const> vehicles, const GuidedVehicle& bus);
    // When a junction of the route reaches into the window, so that its bodies would not stand
    // clear of it, the heads from the first one clear past that junction (`lowest`) up to
    // MIN_RUN_IN m before the stop (`start`); empty (lowest above start) when no junction
    // reaches that far or the room past it is too short.
    [[nodiscard]] static RunInWindow past_junctions(const TramTraffic& traffic, const BusRoute& route, RunInWindow window,
                                                    double stop_distance, double bus_length);
    // The first head from the window's lowest up to its start, PLACE_STEP m apart, that the
    // traffic lets `bus` stand at; negative when none.
    [[nodiscard]] static double first_free_head_ahead(TramTraffic& traffic, const BusRoute& route, RunInWindow window,
                                                      std::span<const GuidedVehicle* const> vehicles, const GuidedVehicle& bus);
    // Where the player waits (world x/z): PLAYER_OUT m beyond the stop's point, away from the
    // road point abreast of it; when that point lies on the road or on the bus's left, PLAYER_OUT
    // m beyond the side of a bus standing there, on its doors' side.
    [[nodiscard]] static glm::dvec2 player_spot(const BusRoute& route, const BusStopPoint& stop);
    // Whether a body of `half` m round `p` stands clear of the road traffic: the obstacle probe of
    // a car whose front is anywhere on a lane of the edges near `p`, or on a junction curve
    // between their lanes, does not reach it (LANE_MARGIN m spare).
    [[nodiscard]] static bool clear_of_traffic(const RoadGraph& graph, glm::vec2 p, float half);
    // Where the player waits: player_spot, or when a car could meet the player there, the nearest
    // spot up to PLATFORM_OUT m further from the road and PLATFORM_BACK m back toward the coming
    // bus that is clear of the traffic and of the bus's own path. `clear` tells whether the spot
    // returned is clear (false: none was, player_spot is returned). Without a graph, player_spot.
    [[nodiscard]] static glm::dvec2 platform_spot(const RoadGraph* graph, const BusRoute& route, const BusStopPoint& stop,
                                                  bool* clear = nullptr);
    // Pairs of footprints (one of each list) that overlap with some area; touching is not.
    [[nodiscard]] static int overlapping_footprints(std::span<const std::array<glm::vec2, 4>> a,
                                                    std::span<const std::array<glm::vec2, 4>> b);
};

}  // namespace game
