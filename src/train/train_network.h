#pragma once
// TrainNetwork: the railway of the city, "Main/Nantes/TrainNetwork" (group "train_network").
// Once the world is laid it reads the train network file on its worker task "trains" (tracks,
// routes, level crossings, the routes' junction analysis and the track meshes' arrays), takes the
// result on the main thread, lays the tracks over a few frames, and runs regional, high-speed and
// freight trains on the routes by an hourly timetable per time band. Trains enter service at the
// start of their route out of the camera's sight, stop at the stations, close the level crossings
// they come near, and announce their arrival with the tram lines nearby. A finished train is
// parked once hidden and taken again by the next departure of its kind.
//
// The node stands at the world origin, unrotated; its trains are direct children. Main thread,
// but for `compute` (any thread).

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/rng.h"
#include "engine/core/task.h"
#include "engine/io/json_file.h"
#include "engine/jobs/worker_pool.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/play_zone.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/tram_line.h"
#include "src/train/contracts/level_crossing_entry.h"
#include "src/train/train_sound.h"
#include "src/train/train_tracks.h"
#include "src/tram/blockage_guard.h"
#include "src/tram/contracts/guided_network.h"
#include "src/tram/tram_traffic.h"

namespace engine {
class Material;
}

namespace game {

class LevelCrossing;
class TrainAnnouncementLabel;
class TrainVehicle;

// A service of the file: which trains run on which routes, how many an hour in each band.
struct TrainService {
    std::string name;
    std::string ref;
    std::string train;                     // the file's text ("" when absent)
    std::vector<std::string> relations;
    std::map<std::string, double> per_hour;  // band -> trains an hour; a band absent: none
    bool stops = true;                     // false: no intermediate stop

    // The kind of train it runs: its "train" when one of the four kinds, else "regiolis".
    [[nodiscard]] std::string_view kind() const;
};

struct TrainStation {
    std::string name;
    double lon = 0.0;
    double lat = 0.0;
    glm::dvec2 pos{0.0};  // world ground point
};

// What the network knows of one route, in the order of `routes`.
struct RouteInfo {
    std::vector<int> services;          // indices in `services`, file order
    std::string origin;                 // first stop within STATION_REACH of the start, else ""
    std::string terminus;               // last stop within STATION_REACH of the end, else ""
    std::vector<DistanceSpan> tunnels;  // hidden stretches: tunnels, then outside the map area
    std::map<int, double> crossings;    // level crossing index -> m along the route
    double end = 0.0;                   // m where trains end their run
    std::vector<TramStop> stops_to_end;  // the stops before `end`, when it cuts the route short
};

// The worker's results, applied on the main thread.
struct TrainComputation {
    bool cache = false;  // the junction analysis goes through the tile cache
    std::vector<TrainTrack> tracks;
    std::vector<std::shared_ptr<TramLine>> routes;
    std::vector<RouteInfo> route_info;
    std::vector<TrainService> services;
    std::vector<TrainStation> stations;
    LevelCrossings crossings;
    std::unique_ptr<TramTraffic> traffic;
    // The track meshes cut into their cells: ballast (with the embankments), rails (with the
    // wires), platforms (tops and sides).
    std::array<CellArrays, 3> cells;
    std::vector<engine::Transform3D> masts;
    std::vector<glm::vec3> platform_faces;
    int64_t usec = 0;
};

class TrainNetwork : public engine::Node3D,
                     public GuidedNetwork,
                     public GuardedNetwork,
                     public TrainSoundSource,
                     public TrainCrossings {
public:
    static constexpr const char* NODE_NAME = GuidedNetwork::TRAIN_NODE;
    static constexpr const char* CLASS = "TrainNetwork";
    static constexpr const char* GROUP = "train_network";
    static constexpr const char* DATA_FILE = "train/train_network.json";  // in the data folder
    static constexpr const char* WORKER = "trains";
    static constexpr const char* CACHE_NAME = "trains";
    static constexpr const char* MILESTONE = "trains prêts";
    static constexpr const char* STAGE_TRACKS = "trains/voies";
    static constexpr const char* WORKER_LABEL = "trains";
    static constexpr const char* OFF_ARG = "--sans-trains";
    static constexpr uint64_t SEED = 1789;

    static constexpr double ORIGIN_DWELL = 60.0;     // s a passenger train waits at its origin
    static constexpr double STATION_REACH = 120.0;   // m from a route's end to its origin or terminus
    static constexpr double HIDDEN_DISTANCE = 200.0; // m from the camera beyond which a point is hidden
    static constexpr double HIDDEN_LIFT = 2.0;       // m above the track of the points tested for sight
    static constexpr double SLOW_STEP = 0.25;        // s between dispatch, queue and crossing passes
    static constexpr double EXCURSION = 2500.0;      // m outside the area a route may run and come back
    static constexpr double STOP_GROUND = 80.0;      // m of open-ground track where an open end stops
    static constexpr double STOP_GROUND_GAP = 0.5;   // m above the ground that still counts as on it
    static constexpr double MIN_ROUTE = 50.0;        // m, shorter routes are dropped
    static constexpr double RETRY = 600.0;           // s before a service without trains looks again
    static constexpr int PLACE_TRIES = 8;
    static constexpr double ORIGIN_REACH = 30.0;     // m past the body within which the origin dwell holds

    static constexpr double CLOSE_AHEAD = 350.0;     // m before a crossing where a head closes it
    static constexpr double OPEN_BEHIND = 8.0;       // m past it the tail must be to open it
    static constexpr double CORRESPONDENCE_RADIUS = 300.0;  // m from a station to a tram stop
    static constexpr double TRACK_CELL = 400.0;      // m, chunks of the track meshes
    static constexpr double BALLAST_RANGE = 900.0;   // m, times the furniture range scale
    static constexpr double RAIL_RANGE = 350.0;
    static constexpr double CATENARY_RANGE = 600.0;
    static constexpr double LABEL_TIME = 6.0;        // s an announcement shows
    static constexpr int CHUNKS_PER_FRAME = 12;      // track chunks built in one frame
    static constexpr int CHUNKS_PER_HIDDEN_FRAME = 48;  // the same while the loading screen hides the world

    TrainNetwork();
    ~TrainNetwork() override;

    // --- settings (before the node enters the scene)
    bool auto_setup = true;

    // --- state
    std::vector<TrainTrack> tracks;
    std::vector<std::shared_ptr<TramLine>> routes;  // one per route shape
    std::vector<RouteInfo> route_info;              // by route index
    std::vector<TrainService> services;
    std::vector<TrainStation> stations;
    LevelCrossings crossings;
    std::vector<TrainVehicle*> trains;  // every train made, parked ones included
    struct Waiting {
        TrainVehicle* train = nullptr;
        int route = -1;
    };
    std::vector<Waiting> waiting;  // trains queued to start, oldest first
    // One departure timer per route and service.
    struct Departure {
        int route = -1;
        int service = -1;
        std::string key;  // "relation|service name|train"
        double next = 0.0;  // s to the next departure
    };
    std::vector<Departure> departures;
    double hour = 15.0;  // game hour that picks the band
    double max_wait = 0.0;  // s, the longest hold of any train so far
    std::string last_announcement;
    [[nodiscard]] bool enabled() const { return enabled_; }
    [[nodiscard]] TramTraffic& traffic() { return *traffic_; }
    [[nodiscard]] const TramTraffic& traffic() const { return *traffic_; }
    [[nodiscard]] std::span<const GuidedVehicle* const> guided() const { return guided_; }
    // s to the departure of that key; infinite for an unknown key.
    [[nodiscard]] double next_departure(std::string_view key) const;
    // The route info of a route line; null for another line.
    [[nodiscard]] const RouteInfo* info_of(const TramLine& line) const;
    [[nodiscard]] int route_index(const TramLine* line) const;
    // The service a train runs for; null before its first start.
    [[nodiscard]] const TrainService* service_of(const TrainVehicle& train) const;
    [[nodiscard]] LevelCrossing* crossing_node(int index) const;
    [[nodiscard]] TrainSound* sound() const { return sound_; }
    [[nodiscard]] TrainAnnouncementLabel* label() const { return label_; }

    // --- GuidedNetwork, the blockage guard's contract, the sounds' and road traffic's
    [[nodiscard]] bool ready_all() const override { return ready_; }
    void park_all() override;
    [[nodiscard]] std::span<const GuidedVehicle* const> guard_vehicles() const override { return guided_; }
    [[nodiscard]] std::span<const std::shared_ptr<TramLine>> guard_lines() const override { return routes; }
    // Parks a running train and queues it for its own route (nothing when already parked).
    void guard_park(const GuidedVehicle& vehicle) override;
    [[nodiscard]] TramTraffic& guard_traffic() override { return *traffic_; }
    [[nodiscard]] engine::Node3D& guard_node() override { return *this; }
    // The jam watchdog of the trains, stepped after the junction traffic.
    [[nodiscard]] BlockageGuard& guard() { return guard_; }
    [[nodiscard]] const BlockageGuard& guard() const { return guard_; }
    [[nodiscard]] std::span<TrainVehicle* const> sound_trains() const override { return trains; }
    [[nodiscard]] const std::map<int, double>* crossings_of(const TramLine& line) const override;
    [[nodiscard]] const LevelCrossings& level_crossings() const override { return crossings; }

    // --- the file and the worker (train_network_data.cpp)
    [[nodiscard]] static bool disabled_by_args(std::span<const std::string> args);
    // Fills `out` from `source` when it is an object, else from the file; `area` in lon/lat
    // (empty: no limit). Any thread.
    static void compute(TrainComputation& out, const GpsRect& area, const engine::io::Json* source = nullptr);
    [[nodiscard]] static std::unique_ptr<TramTraffic> make_traffic();
    struct BuiltRoutes {
        std::vector<std::shared_ptr<TramLine>> routes;
        std::vector<RouteInfo> info;
    };
    [[nodiscard]] static BuiltRoutes build_routes(const engine::io::Json& data, std::span<const TrainService> services,
                                                  const engine::geom::Rect2& world);
    [[nodiscard]] static double stop_end(const TramLine& line, const RouteInfo& info);
    // The entries of the file's "level_crossings" within 4 m of a track; fills the routes' crossings.
    [[nodiscard]] static LevelCrossings level_crossings(const engine::io::Json& data, std::span<const std::shared_ptr<TramLine>> routes,
                                                        std::span<RouteInfo> info, std::span<const TrainTrack> tracks,
                                                        const engine::geom::Rect2& world);
    // The file's services; a record of the wrong form is skipped with a warning.
    [[nodiscard]] static std::vector<TrainService> read_services(const engine::io::Json& data);
    [[nodiscard]] static std::vector<TrainStation> read_stations(const engine::io::Json& data);
    // Why a record of the file cannot be read ("" when it can).
    [[nodiscard]] static std::string track_problem(const engine::io::Json& record);
    [[nodiscard]] static std::string service_problem(const engine::io::Json& record);
    void apply(TrainComputation& computed);

    // --- timetable
    [[nodiscard]] static double per_hour(const TrainService& service, double hour);
    [[nodiscard]] static double interval(const TrainService& service, double hour);
    [[nodiscard]] static double run_time(const TramLine& route, std::string_view kind = "regiolis");
    [[nodiscard]] static std::string _key(const TramLine& route, const TrainService& service);

    // --- dispatch (train_network.cpp)
    void _update_clock();
    void spawn_initial();
    TrainVehicle* _new_train(std::string_view kind, int service);
    void _start(TrainVehicle& train, int route, double head);
    void _park(TrainVehicle& train, int route);
    // Parks a running train and queues it for its own route.
    void park_train(TrainVehicle& train);
    void _dispatch(double elapsed);
    void _release_waiting();
    void _retry_finished();
    // True when the point is out of the camera's sight (no camera: hidden).
    [[nodiscard]] static bool hidden(glm::dvec3 p);

    // --- running (train_network_running.cpp)
    void step(double delta);
    void simulate_step(double delta);
    double free_distance_ahead(TrainVehicle& train);
    [[nodiscard]] bool is_crossing_closed(int index) const;
    void update_crossings();
    [[nodiscard]] std::string announcement(std::string_view stop_name) const;
    [[nodiscard]] std::vector<std::string> correspondences(std::string_view stop_name) const;
    // Refs in reading order: numbers by value, then the others by text.
    static void sort_refs(std::vector<std::string>& refs);
    void set_enabled(bool on);
    [[nodiscard]] int active_count() const;
    [[nodiscard]] double hold_time(const TrainVehicle& train) const;

    // --- set-up steps (train_network_meshes.cpp)
    [[nodiscard]] static std::shared_ptr<engine::Material> material(std::string_view key);
    static void clear_materials();
    // The meshes of the track cells, at most chunks_per_frame() chunks a frame.
    [[nodiscard]] engine::Task<void> _build_meshes(std::shared_ptr<TrainComputation> computed);
    // CHUNKS_PER_HIDDEN_FRAME while the loading screen hides the world, else CHUNKS_PER_FRAME.
    [[nodiscard]] int chunks_per_frame() const;
    // The cells of the track arrays (any thread).
    static void cut_cells(TrainComputation& out, const TrackMeshArrays& arrays);
    void _build_platform_collision(std::span<const glm::vec3> faces);
    void _build_masts(std::span<const engine::Transform3D> transforms, double range);
    void _build_crossings();
    // Skipped on a headless display (`headless` defaults to the display's).
    void _build_label();
    void _build_label(bool headless);

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;

private:
    struct TrainState {
        int service = -1;
        double held = 0.0;  // s held without a break
    };
    [[nodiscard]] engine::Task<void> set_up();
    [[nodiscard]] int index_of(const TrainVehicle& train) const;
    void on_finished(TrainVehicle& train);
    bool try_park_finished(TrainVehicle& train);
    void on_arrival(TrainVehicle& train, std::string_view stop_name);
    void update_holds(double delta);
    [[nodiscard]] bool queued(int route, int service) const;

    std::unique_ptr<TramTraffic> traffic_;
    std::vector<const GuidedVehicle*> guided_;  // trains as junction traffic reads them
    std::vector<TrainState> state_;             // by train index
    std::vector<int> tried_;                    // routes tried in this queue pass (kept allocated)
    std::vector<Waiting> queue_copy_;
    std::vector<LevelCrossing*> crossing_nodes_;
    BlockageGuard guard_;
    engine::Rng rng_;
    engine::jobs::TaskHandle worker_;
    TrainSound* sound_ = nullptr;
    TrainAnnouncementLabel* label_ = nullptr;
    double slow_ = 0.0;  // s accumulated toward the next slow pass
    bool ready_ = false;
    bool enabled_ = true;
    bool capture_ = false;
    int made_ = 0;  // trains made so far, for their names
};

}  // namespace game
