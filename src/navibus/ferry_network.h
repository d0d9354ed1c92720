#pragma once
// FerryNetwork: the river ferries ("Navibus") of the city, one node under the city standing at
// the world origin (group "ferry_network"). Once the world is laid it reads the ferry line file
// in one go on the main thread: one route per route record, one floating pontoon per stop, one
// boat per route. Every physics tick it advances the boats; every half second it follows the
// clock, fits the boats running on each line to the timetable (a spare boat relays the arriving
// one), refreshes the boats' lights and wake, seats passengers aboard boats near the camera and
// keeps each pontoon on the river level. It takes no part in junction reservation or the jam
// watchdog: the boats keep clear of each other and of swimmers through their lookout.

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "engine/scene3d/node3d.h"
#include "src/bus/bus_passengers.h"
#include "src/navibus/contracts/river_ferries.h"
#include "src/navibus/ferry_cycle.h"
#include "src/navibus/ferry_lookout.h"
#include "src/navibus/ferry_pontoon.h"
#include "src/navibus/ferry_route.h"
#include "src/navibus/ferry_timetable.h"
#include "src/navibus/ferry_vehicle.h"

namespace game {

class FerryNetwork : public engine::Node3D, public RiverFerries {
public:
    static constexpr const char* NODE_NAME = "FerryNetwork";
    static constexpr const char* DATA_PATH = "navibus/navibus_lines.json";  // under the data folder
    static constexpr std::string_view OFF_FLAG = "--sans-navibus";
    static constexpr double SLOW_STEP = 0.5;         // s
    static constexpr double PEOPLE_ABOARD = 3.0;     // m: a camera this near a hull gets it peopled
    static constexpr double LEVEL_RATE = 0.25;       // m/s, a pontoon following the water
    static constexpr double RELAY_DISTANCE = 260.0;  // m from the end of its route where a boat can be relayed
    static constexpr double RELAY_WAIT = 20.0;       // s of boarding of the boat that takes over
    static constexpr double NIGHT_FROM = 2.0;        // degrees of sun elevation where the night begins
    static constexpr double NIGHT_SPAN = 8.0;        // degrees over which it deepens to full night
    static constexpr double INF = std::numeric_limits<double>::infinity();

    using RoutePtr = FerryCycle::RoutePtr;
    using LevelAt = std::function<double(glm::dvec3)>;
    using QuayAt = std::function<double(glm::dvec2)>;

    FerryNetwork();
    ~FerryNetwork() override;

    [[nodiscard]] static bool disabled_by_args(std::span<const std::string> args);
    [[nodiscard]] static bool held_by_args(std::span<const std::string> args) { return FerryCycle::held_by_args(args); }
    // The line file as an object; none (with a warning) when it is missing or not an object.
    [[nodiscard]] static std::optional<engine::io::Json> read_lines_file();

    // Builds routes, pontoons and boats from the parsed line file; the function replaces the
    // terrain's conversion for routes and pontoon plans.
    void load_data(const engine::io::Json& data, const FerryRoute::GpsToWorld& to_world = {});
    void spawn_boats();
    // The first route with the same ref and another direction; the route itself when none.
    [[nodiscard]] RoutePtr pair_of(const RoutePtr& route) const;
    // Advances every boat, then the slow step once half a second has gathered.
    void step(double delta);
    [[nodiscard]] double free_distance_ahead(const FerryVehicle& boat) const;
    // The first boat dwelling at a stop of that name; nullptr when none.
    [[nodiscard]] FerryVehicle* boat_at(std::string_view stop) const;
    // Shows or hides the network and starts or stops its processing (the boats freeze).
    void set_enabled(bool on);
    // The fleets fitted to the timetable at the current hour and day, relays included.
    void apply_schedule();
    [[nodiscard]] double night_factor() const { return night_; }
    // 0 by day (sun at 2° and above) to 1 at full night (-6° and below).
    [[nodiscard]] static double night_of(double sun_elevation);
    // Quay height of a pontoon plan now.
    [[nodiscard]] double quay_height(const FerryPontoonPlan& plan) const;
    [[nodiscard]] FerryPontoon* pontoon(std::string_view stop) const;

    // --- RiverFerries
    void set_swimmers(std::span<const glm::vec3> points) override;

    bool auto_setup = true;
    bool ready_all = false;
    std::vector<RoutePtr> routes;
    std::vector<FerryVehicle*> boats;                 // children
    std::map<std::string, FerryPontoon*, std::less<>> pontoons;  // children, by stop name
    std::shared_ptr<FerryTimetable> timetable;
    double hour = 15.0;
    std::string day = "weekday";
    LevelAt level_at;
    QuayAt quay_at;
    std::vector<glm::vec3> swimmers;
    double wait_scale = 1.0;
    double first_wait = FerryCycle::FIRST_WAIT;

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;

private:
    engine::Task<void> set_up();
    void read_clock();
    void slow_step(double elapsed);
    void relay(std::span<FerryVehicle* const> fleet);
    [[nodiscard]] double departure_offset(const FerryRoute& route) const;
    [[nodiscard]] double water_level(glm::dvec3 at) const;

    double accumulated_ = 0.0;
    double night_ = 0.0;
    engine::io::Json stops_data_ = engine::io::Json::object();
    std::map<const FerryVehicle*, BusPassengers::List> passengers_;
    // Scratch kept between calls so that the lookout and the schedule do not allocate.
    mutable std::vector<FerryObstacle> obstacles_;
    std::vector<FerryVehicle*> fleet_;
    std::vector<FerryVehicle*> active_;
    std::vector<std::string_view> refs_;
};

}  // namespace game
