#pragma once
// BusNetwork: the city's buses, "Main/Nantes/BusNetwork". Once the world is laid and the tram
// network ready (at most 60 s), it builds the bus routes of the line file on the main thread,
// analyses on its worker task "analyse des lignes de bus" where they cross each other and the
// tram lines (tram lines have priority; the result is kept in the tile cache layer
// "circulation_bus"), keeps on every route the buses the schedule asks for at the hour, and
// starts, parks and restarts them where the camera cannot see it. Every physics tick it
// releases queued buses, steps its junction traffic and blockage guard, rebuilds the obstacle
// grid each bus probes before it moves, lets passers-by board and alight at stops near the
// camera, follows the night for the bus bodies and voices the nearest buses' engines.
//
// The node stands at the world origin, unrotated; its buses are direct children. Buses are
// pooled: parked ones are reused, never freed while the network lives. Main thread, but for the
// analysis on the worker, which reads only what it is handed.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/rng.h"
#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "engine/jobs/worker_pool.h"
#include "engine/scene3d/node3d.h"
#include "src/bus/bus_route.h"
#include "src/bus/bus_schedule.h"
#include "src/bus/contracts/guided_bus_network.h"
#include "src/essais/contracts/capture_contracts.h"
#include "src/tram/blockage_guard.h"
#include "src/tram/contracts/giving_way_network.h"
#include "src/tram/contracts/priority_network.h"
#include "src/tram/tram_traffic.h"

namespace engine {
class Camera3D;
}

namespace game {

class BusTramView;
class BusVehicle;
class BusVoice;
class TramNetwork;
class TramVehicle;

// What the worker is handed and hands back: the routes and tram lines to analyse, and the
// junction controller analysed over them.
struct BusAnalysis {
    std::vector<std::shared_ptr<BusRoute>> routes;
    std::vector<std::shared_ptr<TramLine>> tram_lines;
    std::unique_ptr<TramTraffic> traffic;
    double ms = 0.0;  // wall time of the analysis
};

// One obstacle of the grid: where it stands, the clearance the probe gives it, its node (none
// for a tram section).
struct BusObstacle {
    int64_t cell = 0;
    glm::dvec3 position{0.0};
    double clearance = 0.0;
    engine::ObjectRef<engine::Node> node;
};

class BusNetwork : public engine::Node3D,
                   public GuidedBusNetwork,
                   public GuardedNetwork,
                   public PriorityNetwork,
                   public GivingWayNetwork,
                   public CaptureViewpointListener {
public:
    static constexpr const char* NODE_NAME = GuidedNetwork::BUS_NODE;
    static constexpr const char* SCENE_PATH = "Main/Nantes/BusNetwork";
    static constexpr const char* CLASS = "BusNetwork";
    static constexpr const char* WORKER = "analyse des lignes de bus";
    static constexpr const char* CACHE_NAME = "bus";
    static constexpr const char* MILESTONE = "bus prêts";
    static constexpr const char* STAGE_ROUTES = "bus/lignes";
    static constexpr const char* STAGE_BUSES = "bus/véhicules";
    static constexpr std::string_view OFF_ARG = "--sans-bus";
    static constexpr std::string_view CAPTURE_BUSES_ARG = "--bus";

    static constexpr double CONFLICT_DISTANCE = 2.55 + 0.95;  // m: the bus width and a margin
    static constexpr double ANALYSIS_STEP = 2.0;              // m
    static constexpr double ZONE_PAD = 5.0;                   // m at both ends of a conflict zone
    static constexpr double PARALLEL_CLEARANCE = 2.6;         // m: aligned paths farther apart never conflict
    static constexpr double HIDDEN_DISTANCE = 120.0;          // m: farther from the camera is hidden
    static constexpr double HIDDEN_LIFT = 1.5;                // m above the point tested for sight
    static constexpr double MIN_ROUTE = 50.0;                 // m: shorter routes are dropped
    static constexpr double TRAM_WAIT = 60.0;                 // s the set-up waits for the tram network
    static constexpr double SCHEDULE_PERIOD = 10.0;           // s
    static constexpr double SIGNAL_STEP = 0.1;                // s
    static constexpr double SOUND_PERIOD = 0.5;               // s between voice assignments
    static constexpr double NIGHT_PERIOD = 1.0;               // s of real time between night checks
    static constexpr double OBSTACLE_CELL = 16.0;             // m
    static constexpr size_t OBSTACLE_ROOM = 2048;             // obstacles the grid keeps room for
    static constexpr double PROBE_STEP = 16.0;                // m between the probe's points
    static constexpr double PASSENGER_RANGE = 60.0;           // m from the camera to a door that serves passers-by
    static constexpr double BOARDING_RADIUS = 12.0;           // m around the door
    static constexpr int MAX_BOARDING = 2;
    static constexpr double BOARDED_REACH = 1.3;              // m from the door: a boarder is aboard
    static constexpr double ALIGHT_CHANCE = 0.6;
    static constexpr double ALIGHT_OUT = 2.5;                 // m from the door, outward
    static constexpr double ALIGHT_ALONG = 6.0;               // m either way along the route
    static constexpr double PLACE_GAP = 5.0;                  // m past the body where a first head may stand
    static constexpr double PLACE_STEP = 8.0;                 // m a refused first head moves back
    static constexpr double HEAD_MARGIN = 1.0;                // m the tail of a bus entering service stands past the start
    static constexpr double VIEW_RANGE = 700.0;               // m, counting buses in view
    static constexpr double REASON_REACH = 200.0;             // m ahead the wait reason lists junctions
    static constexpr double WAIT_REPORT = 30.0;               // s: the longest wait is described again each period
    static constexpr double END_STAND = 40.0;                 // s a bus stands at the end of its route in sight
    static constexpr int PROFILE_STEPS = 120;
    static constexpr float VOICE_UNIT = 8.0f;                 // m, attenuation unit of the voices
    static constexpr double VOICE_LIFT = 1.0;                 // m above the first section

    BusNetwork();
    ~BusNetwork() override;

    // --- settings (before the node enters the scene)
    bool auto_setup = true;

    // --- state
    std::vector<std::shared_ptr<BusRoute>> routes;  // kept routes, file order
    std::vector<BusVehicle*> buses;                 // every bus made, creation order
    BusSchedule schedule;
    struct Waiting {
        BusVehicle* bus = nullptr;
        int route = -1;  // index in `routes`
    };
    std::vector<Waiting> waiting;  // parked buses queued to start, oldest first
    std::vector<int> wanted;       // running buses wanted per route index
    double analyze_ms = 0.0;
    double hour = 15.0;
    bool sunday = false;
    double max_wait = 0.0;       // s, the longest hold seen
    std::string max_wait_info;   // what held that bus
    [[nodiscard]] TramTraffic& traffic() { return *traffic_; }
    [[nodiscard]] const TramTraffic& traffic() const { return *traffic_; }
    [[nodiscard]] bool frozen() const { return frozen_; }
    [[nodiscard]] bool enabled() const { return enabled_; }
    // Whether the analysis is running on the worker.
    [[nodiscard]] bool analysing() const { return worker_.valid() && !worker_.is_done(); }
    // The tram network's trams (the same list, so later trams are seen); empty without one.
    [[nodiscard]] std::span<TramVehicle* const> trams() const;
    [[nodiscard]] BlockageGuard& guard() { return guard_; }
    [[nodiscard]] const BlockageGuard& guard() const { return guard_; }

    // --- set-up and dispatch (bus_network.cpp, bus_network_dispatch.cpp)
    // "--sans-bus", or a capture ("--capture", "--capture=…") without "--bus".
    [[nodiscard]] static bool disabled_by_args(std::span<const std::string> args);
    // "--bus" with a capture: the buses are placed, then frozen.
    [[nodiscard]] static bool frozen_by_args(std::span<const std::string> args);
    // The routes of a parsed bus line file longer than MIN_ROUTE.
    [[nodiscard]] static std::vector<std::shared_ptr<BusRoute>> build_routes(const engine::io::Json& data);
    // The worker's task: the junction controller of the routes and tram lines (any thread).
    static void analyse(BusAnalysis& job, bool use_cache);
    // Takes the analysed routes and controller (main thread).
    void apply(BusAnalysis& job);
    // The routes analysed at once here, without the cache (tests, scenarios).
    void set_routes(std::vector<std::shared_ptr<BusRoute>> list, std::vector<std::shared_ptr<TramLine>> tram_lines = {});
    void load_routes(const engine::io::Json& data, std::vector<std::shared_ptr<TramLine>> tram_lines = {});
    // Takes the tram network's trams as vehicles of the junction traffic.
    void set_tram_network(TramNetwork* network);
    // The route with the same ref in the other direction; the route itself when none.
    [[nodiscard]] int pair_of(int route) const;
    [[nodiscard]] int route_index(const TramLine* line) const;
    // Phase (fraction of the spacing) of the first buses of route index `ri`.
    [[nodiscard]] static double placement_phase(int ri) { return static_cast<double>(ri % 3) / 3.0; }
    void read_clock();
    // Each route's headway in every band, from the schedule (set-up).
    void read_headways();
    void refresh_counts();
    void spawn_buses();
    BusVehicle* _new_bus(int route);
    void park_bus(BusVehicle& bus);
    void _park(BusVehicle& bus, int next_route);
    void _on_bus_finished(BusVehicle& bus);
    void _retry_finished();
    void _release_waiting();
    [[nodiscard]] int _route_lacking(std::string_view kind) const;
    [[nodiscard]] int active_on(int route) const;
    [[nodiscard]] int active_count() const;
    // Beyond HIDDEN_DISTANCE from the camera, or outside its view; everything without a camera.
    [[nodiscard]] bool _is_hidden(glm::dvec3 p) const;
    [[nodiscard]] static bool hidden_from(const engine::Camera3D* camera, glm::dvec3 p);
    void _freeze_all();
    // The last steps of the set-up: the clock read, the first buses, the voices, ready.
    void finish_set_up();

    // --- running (bus_network_running.cpp)
    void step(double delta);
    // step, then every running bus advanced: the whole network in one call.
    void simulate_step(double delta);
    // The obstacle probe of a bus: sets its blocker, asks pedestrians to step aside.
    double free_distance_ahead(BusVehicle& bus);
    void rebuild_obstacles();
    [[nodiscard]] std::span<const BusObstacle> obstacles() const { return obstacles_; }
    [[nodiscard]] double held_time(const BusVehicle& bus) const;
    void set_enabled(bool on);
    [[nodiscard]] int count_in_view(const engine::Camera3D* camera) const;
    // The night level of the bus bodies at a sun elevation (degrees).
    [[nodiscard]] static double night_level(double sun_elevation);
    [[nodiscard]] double night() const { return night_; }
    void update_night();

    // --- engine voices (bus_network_voices.cpp)
    // The voices, on a display that is not headless (`headless` defaults to the display's).
    void setup_voices();
    void setup_voices(bool headless);
    void update_voices(double delta);
    [[nodiscard]] int voice_count() const { return static_cast<int>(voices_.size()); }
    [[nodiscard]] const BusVehicle* voiced(int i) const;
    [[nodiscard]] const BusVoice* voice(int i) const;
    // Every voice forgets its bus (and falls silent when `stop`).
    void release_voices(bool stop);

    // --- passers-by (bus_network_passers.cpp)
    void _on_bus_arrived(std::string_view stop_name, BusVehicle& bus);
    void follow_boarders();
    [[nodiscard]] int boarder_count() const { return static_cast<int>(boarders_.size()); }

    // --- captures (bus_network_viewpoint.cpp)
    void apply_viewpoint(const engine::io::Json& vp) override;

    // --- GuidedNetwork, GuidedBusNetwork, the blockage guard's contract
    [[nodiscard]] bool ready_all() const override { return ready_; }
    void park_all() override;
    [[nodiscard]] int bus_count() const override { return static_cast<int>(buses.size()); }
    [[nodiscard]] const GuidedBus& bus(int i) const override;
    [[nodiscard]] const GuidedJunctions* junctions() const override { return traffic_.get(); }
    [[nodiscard]] float free_distance_ahead(const GuidedVehicle& bus) const override;
    [[nodiscard]] std::string wait_reason(const GuidedVehicle& bus) const override;
    [[nodiscard]] std::span<const GuidedVehicle* const> guard_vehicles() const override { return guided_buses_; }
    [[nodiscard]] std::span<const std::shared_ptr<TramLine>> guard_lines() const override { return guard_lines_; }
    void guard_park(const GuidedVehicle& vehicle) override;
    [[nodiscard]] TramTraffic& guard_traffic() override { return *traffic_; }
    [[nodiscard]] engine::Node3D& guard_node() override { return *this; }
    // --- PriorityNetwork: road traffic's cars give way to the buses where their routes cross
    // the roads (a bus's line is its route's index in `routes`)
    [[nodiscard]] bool tram_lines() const override { return false; }
    [[nodiscard]] std::vector<std::shared_ptr<const TramLine>> priority_lines() const override {
        return {routes.begin(), routes.end()};
    }
    [[nodiscard]] int priority_count() const override { return static_cast<int>(buses.size()); }
    [[nodiscard]] const GuidedVehicle* priority_vehicle(int i) const override;
    // --- GivingWayNetwork: where a tram waits for a bus still on a crossing along its track
    [[nodiscard]] PriorityWait priority_wait(const GuidedVehicle& tram) const override;
    // The buses then the trams, as the junction traffic reads them.
    [[nodiscard]] std::span<const GuidedVehicle* const> _vehicles();

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;

private:
    [[nodiscard]] engine::Task<void> set_up();
    [[nodiscard]] engine::Task<void> wait_for_trams(TramNetwork* trams);
    [[nodiscard]] int index_of(const BusVehicle& bus) const;
    [[nodiscard]] BusVehicle* bus_of(const GuidedVehicle& v) const;
    void start_bus(BusVehicle& bus, int route, double head);
    [[nodiscard]] bool queued(const BusVehicle& bus) const;
    // The free distance and blocker of a bus, asking pedestrians when `ask`.
    [[nodiscard]] std::pair<double, engine::Node*> probe(const BusVehicle& bus, bool ask) const;
    void update_holds(double delta);
    void profile_step(double total_us, double release_us, double signals_us, double grid_us);
    void place_viewpoint_ref(std::string_view ref, const engine::io::Json& entry, int& placed, bool& aimed);
    void aim_capture_camera(const BusVehicle& bus, const engine::io::Json& view) const;

    std::unique_ptr<TramTraffic> traffic_;
    BlockageGuard guard_;
    engine::ObjectRef<engine::Node> tram_network_;
    std::vector<std::unique_ptr<BusTramView>> tram_views_;  // trams seen on the bus network's line indices
    std::vector<const GuidedVehicle*> vehicles_;            // buses then trams; rebuilt when either list grows
    std::vector<const GuidedVehicle*> guided_buses_;
    std::vector<std::shared_ptr<TramLine>> guard_lines_;    // routes as guided lines
    std::vector<double> held_;                              // s held, by bus index
    std::vector<double> ended_;                             // s standing at the end of its route, by bus index
    std::vector<Waiting> queue_copy_;
    std::vector<int> used_;     // routes tried in this release pass (kept allocated)
    std::vector<int> active_;   // running buses per route (kept allocated)
    std::vector<const TramLine*> route_lines_;  // the routes as the schedule reads them
    std::vector<double> headways_;     // min, by route, band and Sunday
    std::vector<double> minutes_now_;  // min, by route, in the current band
    std::vector<BusObstacle> obstacles_;  // sorted by cell
    struct Boarder {
        engine::ObjectRef<engine::Node3D> walker;
        engine::ObjectRef<engine::Node3D> bus;
    };
    std::vector<Boarder> boarders_;
    std::vector<BusVoice*> voices_;
    std::vector<BusVehicle*> voice_buses_;              // the bus each voice plays, or none
    std::vector<std::pair<double, BusVehicle*>> near_;  // scratch of the voice assignment
    engine::jobs::TaskHandle worker_;
    engine::Rng rng_;
    double schedule_timer_ = 0.0;
    double signal_timer_ = 0.0;
    double sound_timer_ = 0.0;
    double night_ = -1.0;
    int64_t night_checked_usec_ = 0;
    bool night_checked_ = false;
    struct Profile {
        double total = 0.0, release = 0.0, signals = 0.0, grid = 0.0;
        int steps = 0;
    } profile_;
    bool ready_ = false;
    bool frozen_ = false;
    bool enabled_ = true;
    bool off_with_cars_ = false;  // parked while road traffic is switched off
};

}  // namespace game
