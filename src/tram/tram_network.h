#pragma once
// TramNetwork: the city's tram lines, "Main/Nantes/TramNetwork". Once in the scene it reads the
// tram line file on its worker task "tram" (lines clipped to the play area, their junctions
// analysed, their speed profiles and track arrays computed), and after the world is laid it
// takes them, draws the tracks and platforms, spreads the trams along every line direction by
// headway and marks "tram prêt". A tram that reaches the end of its run dwells, is hidden and is
// shown again at the start of the return direction as soon as that start is clear and out of
// sight. Every physics tick it releases the waiting trams and steps its junction traffic; each
// tram then steps itself, asking the network's obstacle probe what lies on the track ahead.
//
// The node stands at the world origin, unrotated, its trams direct children with identity
// transforms, so a section's local transform is its world transform.
//
// Class-level: the play area, the near-track index (pedestrians and re-parked cars keep off the
// rails), the road-crossing speed profiles road traffic computes, and the track meshes
// (tram_network_tracks.cpp), which the train network reuses.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/jobs/worker_pool.h"
#include "engine/scene3d/node3d.h"
#include "src/systems/play_zone.h"
#include "src/systems/ribbon_mesher.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/tram_line.h"
#include "src/tram/blockage_guard.h"
#include "src/tram/contracts/guided_network.h"
#include "src/tram/contracts/priority_network.h"
#include "src/tram/tram_traffic.h"

namespace engine {
class Material;
namespace map {
class MapStreamer;
}
}  // namespace engine

namespace game {

class TramMotion;
class TramVehicle;

// What the play area needs of the map: whether there is one with a centre, whether its window
// follows the player, its window rectangle when it offers one, its window radius when it has
// one, and its centre tile.
struct TramMapWindow {
    bool present = false;
    bool following = false;
    std::optional<TileRect> window;
    std::optional<int> radius;
    glm::ivec2 centre{0};

    [[nodiscard]] static TramMapWindow of(const engine::map::MapStreamer* map);
};

// The meshes of a set of lines, built on the worker: slab (with its bands), rails, side walls,
// each wound counter-clockwise seen from its front; platforms wound as every draped ground
// (clockwise from above, turned by RibbonMesher::to_surface).
struct TrackArrays {
    MeshArrays slab;
    MeshArrays rails;
    MeshArrays sides;
    MeshArrays platforms;
};

// The track meshes cut into their square chunks (worker), in the order of TRACK_MESHES.
struct TrackCells {
    std::array<CellArrays, 4> parts;
};

// Per line: the speed zones with the road crossings added, and the profile they give.
using CrossingProfiles = std::map<const TramLine*, std::pair<std::vector<SpeedZone>, std::vector<float>>>;
static_assert(std::is_same_v<RoadCrossingDistances, std::map<const TramLine*, std::vector<double>>>);

class TramNetwork : public engine::Node3D, public GuidedNetwork, public GuardedNetwork, public PriorityNetwork {
public:
    static constexpr const char* NODE_NAME = GuidedNetwork::TRAM_NODE;
    static constexpr const char* SCENE_PATH = "Main/Nantes/TramNetwork";
    static constexpr const char* DATA_PATH = "data/tram/tram_lines.json";
    static constexpr const char* DATA_FILE = "tram/tram_lines.json";  // in the data folder
    static constexpr const char* WORKER = "tram";
    static constexpr const char* CLASS = "TramNetwork";
    static constexpr const char* MILESTONE = "tram prêt";
    static constexpr const char* STAGE_LINES = "tram/lignes";
    static constexpr const char* STAGE_TRACKS = "tram/voies";
    static constexpr const char* STAGE_TRAMS = "tram/rames";
    static constexpr const char* WORKER_LABEL = "tram lignes";
    static constexpr double ACCELERATION = 1.1;        // m/s²
    static constexpr double DECELERATION = 1.2;        // m/s²
    static constexpr double POWER_SPEED = 10.0;        // m/s
    static constexpr double LIMIT_DECELERATION = 1.3;  // m/s²
    static constexpr double DWELL_TIME = 20.0;         // s at each stop and at the terminus
    static constexpr double STOP_CELL = 16.0;          // m, cell of the track index
    static constexpr std::array<const char*, 4> PROBE_GROUPS = {"player", "vehicles", "npc", "buses"};
    static constexpr double DODGE_AHEAD = 30.0;        // m
    static constexpr double DODGE_CLEAR = 2.2;         // m
    static constexpr double RUN_STEP = 0.25;           // s, step of the run-time simulation
    static constexpr double RUN_LIMIT = 7200.0;        // s simulated at most
    static constexpr double SHOW_WAIT = 60.0;          // s a waiting tram holds back while its start is in view
    // Track meshes.
    static constexpr double GAUGE = 1.435;             // m between the rails' centre lines
    static constexpr double RAIL_WIDTH = 0.08;         // m
    static constexpr double RAIL_HEIGHT = 0.14;        // m of the rail top above the line
    static constexpr double SLAB_WIDTH = 3.6;          // m
    static constexpr double SLAB_HEIGHT = 0.09;        // m of the slab top above the line
    static constexpr double PLATFORM_HEIGHT = 0.3;     // m of a platform above the line
    static constexpr double PLATFORM_SEARCH = 150.0;   // m each way along the line for its height
    static constexpr double PLATFORM_CELL = 4.0;       // m, grid of a draped platform
    static constexpr double TRACK_CELL = 400.0;        // m, chunks of the track meshes
    static constexpr double TRACK_RANGE = 900.0;       // m, times the furniture range scale
    static constexpr double WALL_MIN = 0.05;           // m: a lower side wall is left out
    static constexpr std::array<const char*, 4> TRACK_MESHES = {"TrackSlab", "Rails", "TrackEmbankment", "Platforms"};

    TramNetwork();
    ~TramNetwork() override;

    // --- settings (before the node enters the scene)
    bool auto_setup = true;
    int trams_per_route = 2;
    // line ref -> s between trams; the tram line file's "headways" fill the refs left unset here
    std::map<std::string, double> headway_by_ref;
    std::shared_ptr<engine::Material> slab_material;
    std::shared_ptr<engine::Material> rail_material;
    std::shared_ptr<engine::Material> platform_material;

    // --- state
    // One per line direction, clipped to the play area, in file order.
    std::vector<std::shared_ptr<TramLine>> lines;
    // Every tram, parked ones included, line by line then by index (junction tie-break order).
    std::vector<TramVehicle*> trams;
    // Trams waiting to be shown again and the line each starts on, oldest first.
    std::vector<std::pair<TramVehicle*, std::shared_ptr<TramLine>>> waiting;
    // The trams as junction traffic reads them, in the order of `trams`.
    [[nodiscard]] std::span<const GuidedVehicle* const> guided() const { return guided_; }
    [[nodiscard]] TramTraffic& traffic() { return *traffic_; }
    [[nodiscard]] const TramTraffic& traffic() const { return *traffic_; }

    // --- GuidedNetwork
    [[nodiscard]] bool ready_all() const override { return ready_; }
    void park_all() override;

    // --- PriorityNetwork: what road traffic reads (its cars give way to the trams where the
    // lines cross the roads, and the trams slow down to 35 km/h there)
    [[nodiscard]] bool tram_lines() const override { return true; }
    [[nodiscard]] std::vector<std::shared_ptr<const TramLine>> priority_lines() const override;
    [[nodiscard]] int priority_count() const override { return static_cast<int>(guided_.size()); }
    [[nodiscard]] const GuidedVehicle* priority_vehicle(int i) const override;
    // road_crossing_profiles of the crossings; apply_speed_profiles of the plan, on the lines
    // that are still the network's own.
    [[nodiscard]] RoadCrossingPlanner road_crossing_planner() const override;
    void apply_road_crossing_plan(RoadCrossingPlan& plan) override;

    // --- GuardedNetwork: what its blockage guard reads
    [[nodiscard]] std::span<const GuidedVehicle* const> guard_vehicles() const override { return guided_; }
    [[nodiscard]] std::span<const std::shared_ptr<TramLine>> guard_lines() const override { return lines; }
    void guard_park(const GuidedVehicle& vehicle) override;
    [[nodiscard]] TramTraffic& guard_traffic() override { return *traffic_; }
    [[nodiscard]] engine::Node3D& guard_node() override { return *this; }
    // The blockage guard, stepped after the traffic.
    [[nodiscard]] BlockageGuard& guard() { return guard_; }
    [[nodiscard]] const BlockageGuard& guard() const { return guard_; }

    // --- class-level: play area and speeds
    // The play rectangle in longitude/latitude; an empty one (no clipping) without a usable map.
    [[nodiscard]] static GpsRect map_area(const TramMapWindow& map);
    [[nodiscard]] static GpsRect map_area(const engine::map::MapStreamer* map) { return map_area(TramMapWindow::of(map)); }
    // The rectangle of the tiles cx ± size, cy ± size.
    [[nodiscard]] static GpsRect tiles_area(int cx, int cy, int size);
    // Speed profiles on, a 20 km/h zone over every junction span, the profile computed now.
    static void prepare_speeds(std::span<const std::shared_ptr<TramLine>> lines, const TramTraffic& traffic);
    // Zones and profiles with a 35 km/h zone 6 m either side of each road crossing (any thread;
    // the lines are only read).
    [[nodiscard]] static CrossingProfiles road_crossing_profiles(const RoadCrossingDistances& crossings);
    // Installs them on the lines whose speed profile is on (main thread).
    static void apply_speed_profiles(CrossingProfiles& profiles);

    // --- class-level: the track index
    static void index_tracks(std::span<const std::shared_ptr<TramLine>> lines);
    // True when some track passes closer than `dist` m to the ground point; false without tracks.
    [[nodiscard]] static bool near_track(glm::dvec2 point, double dist);
    static void clear_track_index();

    // --- lines and trams
    // Lines of a parsed tram line file, unclipped and without stored profiles, then set_lines;
    // its headways go to the refs that have none.
    void load_lines(const engine::io::Json& data);
    // The file's "headways" (ref -> s between trams): a value that is not a positive number is
    // left out with a warning.
    [[nodiscard]] static std::map<std::string, double> headways_of(const engine::io::Json& data);
    // Each headway of `headways` whose ref has none yet.
    void take_headways(const std::map<std::string, double>& headways);
    // Takes the lines: junctions analysed, speeds prepared, tracks indexed.
    void set_lines(std::vector<std::shared_ptr<TramLine>> new_lines);
    // The return direction: the first other line with the same ref, else the line itself.
    [[nodiscard]] std::shared_ptr<TramLine> pair_of(const TramLine& line) const;
    [[nodiscard]] int trams_for(TramLine& line) const;
    // The trams made for the line, wherever they run now (a scenario may have moved them).
    [[nodiscard]] std::vector<TramVehicle*> trams_of(const TramLine& line) const;
    // s from the line's start to its end, stops included, by simulation.
    [[nodiscard]] static double run_time(TramLine& line);
    static void setup_motion(TramMotion& motion);
    void spawn_trams();
    // m free ahead of the tram; sets its blocker. Every tram's obstacle probe.
    double free_distance_ahead(TramVehicle& tram);
    // Parks a running tram and queues it to start again at the head of its own line.
    void park_tram(TramVehicle& tram);
    // The line index of a line of `lines`; -1 for another.
    [[nodiscard]] int index_of(const TramLine* line) const;
    // True when a point is out of the current camera's sight (no camera: out of sight).
    [[nodiscard]] static bool hidden(glm::dvec3 p);

    // What the worker hands over.
    struct Computed {
        std::vector<std::shared_ptr<TramLine>> lines;
        std::unique_ptr<TramTraffic> traffic;
        TrackCells cells;
        std::map<std::string, double> headways;
        int64_t usec = 0;
    };
    // The lines of a parsed tram line file with their stored `profiles` (by relation), clipped to
    // `area`, their junctions (with the cache "tram" when `use_cache`), speeds and track cells:
    // the worker's whole task.
    [[nodiscard]] static std::shared_ptr<Computed> compute_lines(const engine::io::Json& data, const engine::io::Json& profiles,
                                                                 const GpsRect& area, bool use_cache);

    // --- class-level: track and platform meshes (tram_network_tracks.cpp)
    [[nodiscard]] static TrackArrays track_arrays(std::span<const std::shared_ptr<TramLine>> lines);
    static void add_track(MeshArrays& slab, MeshArrays& rails, const TramLine& line, MeshArrays* sides = nullptr);
    static void _add_strip(MeshArrays& out, std::span<const glm::dvec2> points, std::span<const double> heights, double width,
                           double offset, std::span<const glm::vec4> colours = {});
    static void _add_embankment(MeshArrays& out, const TramLine& line, std::span<const glm::dvec2> edge,
                                std::span<const double> heights, int side);
    static void add_platform(MeshArrays& generator, const TramLine& line, std::span<const glm::dvec2> polygon);
    // The arrays as the renderer takes them, cut into TRACK_CELL squares (any thread).
    [[nodiscard]] static TrackCells track_cells(const TrackArrays& arrays);
    // The scene meshes "TrackSlab", "Rails", "TrackEmbankment" and "Platforms", each a holder
    // "Chunks<name>" of chunks visible to TRACK_RANGE × range scale, casting no shadow.
    void _build_tracks(const TrackCells& cells);
    void _build_tracks(const TrackArrays& arrays) { _build_tracks(track_cells(arrays)); }
    void _build_tracks() { _build_tracks(track_arrays(lines)); }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;

private:
    [[nodiscard]] engine::Task<void> start_sequence();
    // The tram line file read, then compute_lines with the stored profiles (worker or main thread).
    [[nodiscard]] static std::shared_ptr<Computed> read_lines(const GpsRect& area, bool use_cache);
    [[nodiscard]] TramVehicle* create_tram(const TramLine& line, int i);
    void _park(TramVehicle& tram, std::shared_ptr<TramLine> next_line);
    void on_finished(TramVehicle& tram);
    void release_waiting();
    // Starts a waiting tram on `line` when its start is out of sight, or has been in sight for
    // SHOW_WAIT s; false while it is held back.
    bool show_again(TramVehicle& tram, const std::shared_ptr<TramLine>& line, double head);
    void start_tram(TramVehicle& tram, const std::shared_ptr<TramLine>& line, double head);
    // A tram started by someone else on another line is filed under that line's index.
    void sync_line_indices();

    std::unique_ptr<TramTraffic> traffic_;
    BlockageGuard guard_;
    std::vector<const GuidedVehicle*> guided_;  // trams as junction traffic reads them
    std::vector<const TramLine*> made_for_;     // per tram, the line it was made for
    std::vector<const TramLine*> tried_;        // lines tried in this step (kept allocated)
    std::vector<std::pair<TramVehicle*, double>> held_back_;  // waiting trams held back while in view, and since when
    engine::jobs::TaskHandle worker_;
    double time_ = 0.0;  // s of physics steps
    bool ready_ = false;
};

}  // namespace game
