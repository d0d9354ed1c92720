#pragma once
// TrafficSim: the road traffic as plain records moving along the lane graph. Every physics tick
// it advances each car at a rate set by its distance from the camera, follows the car ahead
// (Intelligent Driver Model), plans a random move at the end of each edge, lets the car into the
// junction only when the junction rules allow it, stops it before crossings, and carries it
// along the move's curve onto the next edge. Deterministic from the seed of its generator.
//
// Cars live in stable slots (references stay valid until the car is removed); the lists per
// edge and per junction hold slot numbers. Nothing is allocated per tick once the lists have
// grown to the traffic's size. Main thread only after construction.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/rng.h"
#include "src/traffic/road_graph.h"
#include "src/traffic/traffic_car.h"
#include "src/traffic/traffic_signals.h"
#include "src/traffic/traffic_untangle.h"
#include "src/tram/contracts/guided_vehicle.h"
#include "src/tram/contracts/priority_network.h"

namespace game {

class TrafficSim {
public:
    using Car = TrafficCar;
    static constexpr float INF = std::numeric_limits<float>::infinity();

    // Car following.
    static constexpr float ACCEL = 1.6F;           // m/s²
    static constexpr float COMFORT_DECEL = 2.5F;   // m/s²
    static constexpr float MAX_DECEL = 8.0F;       // m/s²
    static constexpr float HEADWAY = 1.3F;         // s
    static constexpr float MIN_GAP = 2.0F;         // m
    static constexpr float LATERAL = 2.2F;         // m/s², in turns
    static constexpr float MIN_TURN_SPEED = 2.5F;  // m/s
    static constexpr float DECIDE_MIN = 8.0F;      // m
    static constexpr float DECIDE_MARGIN = 6.0F;   // m
    static constexpr float STOPPED = 0.3F;         // m/s, below it a car stands
    static constexpr float WIDTH = 1.8F;           // m, every traffic car
    static constexpr float LANE_CHANGE_TIME = 2.5F;  // s
    static constexpr float PEAK_AXIS_ROUTE = 3.0F;
    static constexpr std::array<float, 6> LENGTHS = {3.9F, 4.25F, 3.7F, 4.5F, 4.7F, 4.4F};  // m by model
    // Update rates and indexes.
    static constexpr float CAR_CELL = 8.0F;        // m
    static constexpr double CELLS_PERIOD = 0.1;    // s
    static constexpr float NEAR = 60.0F;           // m
    static constexpr float MID = 150.0F;           // m
    static constexpr double NEAR_STEP = 1.0 / 30.0;  // s
    static constexpr double MID_STEP = 0.1;        // s
    static constexpr double FAR_STEP = 0.25;       // s
    static constexpr double STOPPED_STEP = 0.5;    // s
    // Junction entry.
    static constexpr float STOP_LINE_REACH = 3.5F;  // m
    static constexpr float AMBER_DECEL = 3.0F;      // m/s²
    static constexpr float DEADLOCK_WAIT = 6.0F;    // s
    static constexpr float STARVE_WAIT = 20.0F;     // s
    static constexpr float EXIT_ROOM = 1.5F;        // m
    static constexpr float BEYOND_ROOM = 8.0F;      // m
    static constexpr float APPROACH_TIME = 4.0F;    // s
    static constexpr float APPROACH_MARGIN = 6.0F;  // m
    static constexpr int PATH_SAMPLES = 8;
    static constexpr float PATH_CLEAR = 1.8F;       // m
    // Crossings.
    static constexpr float CROSSING_SETBACK = 3.0F;    // m
    static constexpr float CROSSING_CLEAR = 4.0F;      // m
    static constexpr float NEXT_CROSSING_REACH = 15.0F;  // m
    static constexpr float HOLD_TIMEOUT = 20.0F;       // s
    static constexpr float TRAM_AHEAD = 70.0F;         // m
    static constexpr float TRAM_WARN_TIME = 8.0F;      // s
    static constexpr float BUS_AHEAD = 30.0F;          // m
    static constexpr float PRIORITY_BACK = 5.0F;       // m
    // A tram before a stretch of street run along its track against it.
    static constexpr float STRETCH_SETBACK = 3.0F;     // m before the stretch where its front stops
    static constexpr float STRETCH_LOOKAHEAD = 15.0F;  // m beyond its braking distance it looks
    static constexpr float TRAM_BRAKE = 1.2F;          // m/s², its service braking
    static constexpr float STRETCH_SLACK = 2.0F;       // m
    // A way out of the stretch across the track: reach along it, reach back along the line from
    // the stretch, and the room the tram leaves before it.
    static constexpr float STRETCH_EXIT_REACH = 25.0F;  // m
    static constexpr float STRETCH_EXIT_BACK = 60.0F;   // m
    static constexpr float STRETCH_EXIT_CLEAR = 4.0F;   // m
    // Poses.
    static constexpr float HEIGHT_STEP = 4.0F;         // m between height samples
    static constexpr float WHEELBASE = 0.85F;          // of the car's length
    // Lane changes, corridor and obstacles.
    static constexpr float CORRIDOR_REACH = 12.0F;      // m of path watched ahead
    static constexpr float CORRIDOR_HALF = 1.4F;        // m, a car this close to the path stands in it
    static constexpr float CORRIDOR_STEP = 1.5F;        // m between path samples
    static constexpr float OBSTACLE_CELL = 16.0F;       // m
    static constexpr float OBSTACLE_REACH = 32.0F;      // m
    static constexpr float OBSTACLE_REACH_TURN = 10.0F;  // m, inside a junction
    static constexpr float OBSTACLE_SIDE = 0.45F;       // m of margin beside the car
    static constexpr float OBSTACLE_LEVEL = 3.0F;       // m, farther above or below is another level
    static constexpr float OVERTAKE_GAP = 25.0F;        // m
    static constexpr float OVERTAKE_SLOW = 0.6F;        // of the edge's speed
    static constexpr float CHANGE_AHEAD = 12.0F;        // m of room needed ahead in the target lane
    static constexpr float CHANGE_BEHIND = 8.0F;        // m of room needed behind
    static constexpr float TURN_LANE_REACH = 70.0F;     // m before the stop line
    static constexpr float IN_WAY_CLEAR = 8.0F;         // s in the way before clearing it
    static constexpr double IN_WAY_FLAG = 1.5;          // s a flag lasts
    // Spawning and despawning.
    static constexpr float PEAK_AXIS_SPAWN = 4.0F;     // spawn weight factor of main axes at peak time
    static constexpr float SPAWN_FREE_AHEAD = 25.0F;   // m
    static constexpr float SPAWN_FREE_BEHIND = 12.0F;  // m
    static constexpr float SPAWN_CROSSING_CLEAR = 8.0F;  // m kept free around a crossing
    static constexpr float SPAWN_CAR_CLEAR = 10.0F;    // m kept free around any posed car
    static constexpr float IN_WAY_REMOVE = 20.0F;      // s
    static constexpr float SIGHT_LIFT = 0.8F;          // m above the road where sight is tested

    // The ring around the camera of a quality preset: where cars appear, and where they go.
    struct Radii {
        float inner = 0.0F;    // m, spawn ring
        float outer = 0.0F;    // m, spawn ring
        float despawn = 0.0F;  // m
    };
    // By graphics quality preset: its name, the cars at full density and the ring.
    static constexpr std::array<const char*, 6> PRESET_NAMES = {"tres_bas", "mobile", "bas", "moyen", "eleve", "ultra"};
    static constexpr std::array<int, 6> BUDGET = {35, 55, 75, 110, 140, 170};
    static constexpr std::array<Radii, 6> RADII = {{{55.0F, 150.0F, 190.0F}, {60.0F, 180.0F, 220.0F}, {65.0F, 220.0F, 260.0F},
                                                   {70.0F, 260.0F, 320.0F}, {70.0F, 300.0F, 360.0F}, {70.0F, 320.0F, 380.0F}}};
    static constexpr int DEFAULT_PRESET = 3;  // "moyen", also for any unknown name
    // Why a spawn attempt made no car; names as the traffic scenario prints them.
    enum class SpawnRefusal { CELL, SHORT, RING, LOADED, HIDDEN, BUSY };
    static constexpr std::array<const char*, 6> SPAWN_REFUSALS = {"cell", "short", "ring", "loaded", "hidden", "busy"};
    // A 3D point is out of the player's sight.
    using HiddenTest = std::function<bool(glm::vec3)>;
    // A ground point passes a test (terrain loaded there, a place taken by a parked car...).
    using GroundTest = std::function<bool(glm::vec2)>;
    // What spawning asks of the world, each test optional. Kept by the caller and passed by
    // reference, so a pass copies nothing.
    struct SpawnTests {
        HiddenTest hidden;    // out of sight; absent: everywhere
        GroundTest loaded;    // terrain loaded; absent: everywhere
        GroundTest occupied;  // a lane point taken by something that is not traffic; absent: none
    };

    // Distance to the nearest thing to stop behind, with its speed.
    struct Gap {
        float gap = INF;  // m
        float speed = 0.0F;  // m/s
        int slot = -1;  // the car followed; -1 for a stop line, a crossing, an obstacle
    };
    // The last car of an edge lane: its rear past the edge's start, its speed, its slot (-1 none).
    struct LaneEnd {
        float gap = INF;
        float speed = 0.0F;
        int slot = -1;
    };
    struct Stats {
        long updates = 0;  // car updates, read and reset by profiling
        long commits = 0;  // junction commits granted
    };
    // Something outside the traffic that cars stop before, registered again every 0.1 s.
    struct Obstacle {
        glm::vec3 pos{0.0F};
        float half = 0.0F;       // m, its radius across the car's path
        bool is_player = false;  // the player on foot or in the player's car
        bool zone = false;       // ignored by a car whose front is already inside it
        bool priority = false;   // a bus or tram body, ignored by a car clearing the way
        uint64_t owner = 0;      // id of the object standing there, as its feeder gave it (0: none)
    };
    struct ObstacleGap {
        float gap = INF;  // m from the front
        bool is_player = false;
        int index = -1;  // the obstacle met, as obstacle(index); -1 when none
    };
    // A point of a car's path ahead, its direction, and its distance from the front.
    struct PathSample {
        glm::vec2 p{0.0F};
        glm::vec2 dir{0.0F};
        float d = 0.0F;  // m
    };
    struct PathAhead {
        std::array<PathSample, 24> at{};
        int count = 0;
    };
    using HeightAt = std::function<float(glm::vec2, bool)>;  // ground point, bridge flag -> m
    using HeightLoaded = std::function<bool(glm::vec2)>;

    // Builds a signal plan over the graph when none is given.
    explicit TrafficSim(std::shared_ptr<RoadGraph> graph, std::shared_ptr<const TrafficSignals> signals = nullptr,
                        uint64_t seed = 1);
    virtual ~TrafficSim() = default;
    TrafficSim(const TrafficSim&) = delete;
    TrafficSim& operator=(const TrafficSim&) = delete;

    // --- cars
    // A new car with its front at s on the edge (model -1: drawn); its pose is not computed.
    Car& add_car(int edge_id, float s, int lane = 0, float v = 0.0F, int model = -1);
    virtual void remove_car(Car& car);
    // Grows every store and list that ticks fill for a traffic of `cars` cars, so that ticks
    // allocate nothing however the cars come, queue and jam: the car store, the indexes, each
    // edge's list to the cars its lanes hold bumper to bumper, each junction's to those of its
    // approaches, curves and exits, and the untangler's analysis.
    void reserve_fleet(int cars);
    // The obstacle store grown once to n obstacles.
    void reserve_obstacles(size_t n) { obstacles_.reserve(n); }
    // The cars the stores were grown for (0 until reserve_fleet).
    [[nodiscard]] int fleet() const { return fleet_; }
    // One physics tick; cam is the camera's position (x and z are used).
    void step(double delta, glm::vec3 cam);
    void update_car(Car& car, float dt);
    void update_pose(Car& car) const;

    // --- world inputs
    void set_clock(float hour, int weekday) { hour_ = hour; weekday_ = weekday; }
    // The graphics quality preset; an unknown name counts as "moyen".
    void set_preset(std::string_view name) { preset_ = preset_index(name); }
    void set_height_source(HeightAt at, HeightLoaded loaded = {}) { height_at_ = std::move(at); height_loaded_ = std::move(loaded); }
    // The priority vehicles: one fleet per guided network (trams, buses), read again at every
    // regrouping so that vehicles a network adds later are seen. A fleet's vehicle on its line k
    // < line_count runs on line first_line + k of the lines given to attach_crossings (a vehicle on
    // a line the fleet did not give is left out). The fleets must outlive
    // the simulation or be replaced before they go (the traffic node does so); replacing them
    // forgets the old vehicles at once.
    struct PriorityFleet {
        const PriorityVehicles* vehicles = nullptr;
        int first_line = 0;
        int line_count = 0;
    };
    void set_priority_vehicles(std::vector<PriorityFleet> fleets);

    // --- obstacles
    void add_obstacle(glm::vec3 p, float half, bool is_player = false, bool zone = false, bool priority = false,
                      uint64_t owner = 0);
    void clear_obstacles();
    [[nodiscard]] bool has_obstacles() const { return !obstacles_.empty(); }
    // The registered obstacles, by index, in no particular order (diagnostics).
    [[nodiscard]] int obstacle_count() const { return static_cast<int>(obstacles_.size()); }
    [[nodiscard]] const Obstacle& obstacle(int i) const { return obstacles_[static_cast<size_t>(i)].obstacle; }
    // The car counts as in the way of a tram or bus for the next 1.5 s.
    void flag_in_way(Car& car);

    // --- reading
    [[nodiscard]] const RoadGraph& graph() const { return *graph_; }
    [[nodiscard]] const TrafficSignals& signals() const { return *signals_; }
    [[nodiscard]] double time() const { return time_; }
    [[nodiscard]] float hour() const { return hour_; }
    [[nodiscard]] int weekday() const { return weekday_; }
    [[nodiscard]] const char* preset() const { return PRESET_NAMES[preset_]; }
    [[nodiscard]] const Stats& stats() const { return stats_; }
    [[nodiscard]] Stats& stats() { return stats_; }
    [[nodiscard]] engine::Rng& rng() { return rng_; }
    // The live cars in creation (and update) order, as slots.
    [[nodiscard]] std::span<const int> cars() const { return cars_; }
    [[nodiscard]] Car& slot(int i) { return slots_[i]; }
    [[nodiscard]] const Car& slot(int i) const { return slots_[i]; }
    // The slot holds a car that is still in the simulation.
    [[nodiscard]] bool is_live(int slot) const { return slot >= 0 && slot < static_cast<int>(alive_.size()) && alive_[slot] != 0; }
    // The jam untangler of this simulation, run by its despawning.
    [[nodiscard]] TrafficUntangle& untangle() { return untangle_; }
    [[nodiscard]] const TrafficUntangle& untangle() const { return untangle_; }
    [[nodiscard]] std::span<const int> on_edge(int e) const { return on_edge_[e]; }
    [[nodiscard]] std::span<const int> in_node(int n) const { return in_node_[n]; }
    // The cars removed since the start of the current step.
    [[nodiscard]] const std::vector<Car>& removed() const { return removed_; }
    [[nodiscard]] int queued_count() const;
    [[nodiscard]] int queue_on(int edge_id, int lane = -1) const;
    // Why the car stands where it is, and what it is, in one French line each.
    [[nodiscard]] std::string why(const Car& car) const;
    [[nodiscard]] std::string describe(const Car& car) const;

    // --- car following
    [[nodiscard]] static float _idm(float v, float vd, float gap, float lv);
    [[nodiscard]] float decide_distance(const Car& car) const;
    [[nodiscard]] float _turn_speed(const Car& car) const { return car.next_move < 0 ? MIN_TURN_SPEED : turn_speed_[car.next_move]; }
    [[nodiscard]] static bool _same_lane(const Car& o, int lane) { return o.lane == lane || (o.lane_t < 1.0F && o.lane_from == lane); }
    // `o` is in the car's lane, or in the one it leaves while it changes lanes.
    [[nodiscard]] static bool _shares_lane(const Car& car, const Car& o) {
        return _same_lane(o, car.lane) || (car.lane_t < 1.0F && _same_lane(o, car.lane_from));
    }
    [[nodiscard]] Gap _leader_on_edge(const Car& car, int e) const;
    // `o` stands ahead of the car in another lane of the same edge and goes into the same lane of
    // the same exit: the car goes into the junction after it.
    [[nodiscard]] bool merges_ahead(const Car& car, const Car& o) const;
    // `o` stands ahead of the car on its edge, not let into the junction at its end, and goes
    // in first: the car ahead in its lane, or one merging ahead.
    [[nodiscard]] bool goes_in_before(const Car& car, const Car& o) const;
    // Some car of the car's edge goes into the junction before it.
    [[nodiscard]] bool before_in_junction(const Car& car) const;
    [[nodiscard]] Gap _leader_on_move(const Car& car) const;
    [[nodiscard]] LaneEnd _first_on(int edge_id, int lane) const;
    // The car that has just left the edge lane into the junction at its end, on its curve or
    // out of it with its rear still in the junction, reaching back over a short edge (a
    // negative or small gap); none when no such car.
    [[nodiscard]] LaneEnd _just_left(int edge_id, int lane) const;
    // What a car driving into the edge lane follows: its last car, else the one just left.
    [[nodiscard]] LaneEnd exit_leader(int edge_id, int lane) const;

    // --- corridor, obstacles and lanes
    [[nodiscard]] ObstacleGap _obstacle_gap(const Car& car, bool clearing = false) const;
    // m along the car's path to another car standing in it while running the same way.
    [[nodiscard]] float _corridor_gap(const Car& car) const;
    [[nodiscard]] PathAhead _path_ahead(const Car& car) const;
    void _try_lane_change(Car& car, int e, float gap, float lead_v, float to_stop, bool clear = false);

    // --- junction entry
    [[nodiscard]] virtual bool _try_commit(Car& car, int e, float to_stop);
    [[nodiscard]] static int held_move(const Car& o, int node_id, const RoadGraph& g);
    [[nodiscard]] bool _conflict_held(const Car& car, int m, int node_id) const;
    // The car stands within its deciding distance of its next junction's line, not yet let in.
    [[nodiscard]] bool waits_on_link(const Car& o) const;
    [[nodiscard]] bool _starving_rival(const Car& car, int m, int n) const;
    [[nodiscard]] bool _exit_room(const Car& car, int m) const;
    [[nodiscard]] float exit_beyond(int to) const;
    [[nodiscard]] bool _path_clear(const Car& car, int e, int m) const;
    // `o`'s body stands in the curve of the car's planned move, as the path test sees it: the
    // car is not let in while `o` stands there.
    [[nodiscard]] bool blocks_curve(const Car& o, const Car& car) const;
    // A tram or bus near where its line joins the car's exit, the car's own line aside.
    [[nodiscard]] bool _line_at_exit(int e, int m) const;
    [[nodiscard]] bool _has_priority(const Car& o, const Car& me, int n) const;

    // --- crossings
    [[nodiscard]] virtual float _crossing_gap(Car& car, int e);
    [[nodiscard]] static uint64_t _cross_key(int a, int b);
    void _release_cross(Car& car, uint64_t key);
    [[nodiscard]] bool _road_occupied(const CrossingEntry& cr, const Car& car) const;
    [[nodiscard]] bool _priority_near(const CrossingEntry& cr) const;
    // Whether a vehicle of the line comes to, or stands on, the point s of it; with `on_road`,
    // one held up elsewhere counts too where its body covers the point.
    [[nodiscard]] bool _priority_near(int line, float s, bool tram, bool on_road = false) const;
    [[nodiscard]] bool lacks_crossing_room(const Car& car, float to_cross, const CrossingEntry& cr) const;
    // Where a tram waits before a stretch of street run along its track against it, while a car
    // is on the stretch or can no longer stop short of it: m from the tram's front to where its
    // front stops, and the car's slot. Infinite and -1 when none, once the tram is on the stretch
    // or where it could no longer stop short of it.
    struct StretchWait {
        double distance = std::numeric_limits<double>::infinity();
        int slot = -1;
    };
    [[nodiscard]] StretchWait stretch_wait(const GuidedVehicle& tram) const;
    // The car holding the crossing key; -1 when none.
    [[nodiscard]] int road_holder(uint64_t key) const;

    // --- poses
    [[nodiscard]] glm::vec2 front_point(const Car& car) const;
    [[nodiscard]] glm::vec2 heading(const Car& car) const;
    // m between the footprints of two posed cars (their length by WIDTH), 0 when they meet.
    [[nodiscard]] static float footprint_gap(const Car& a, const Car& b);
    // m the car may drive towards the car it follows when their headings differ: in a bend the
    // bodies come closer than the gap along the path, its front corners sweeping faster than its
    // front. Unbounded when the two run the same way, when they run against each other (side by
    // side across the road, not in a bend together) or a pose is missing.
    [[nodiscard]] float bend_room(const Car& car, const Car& leader) const;
    // Two posed cars whose headings are more than 120° apart.
    static constexpr float AGAINST = -0.5F;  // cosine of that angle
    [[nodiscard]] static bool runs_against(const Car& a, const Car& b);
    // m from the car's front to the rear of the car it follows out of the junction, straight,
    // unbounded when one runs against the other or a pose is missing.
    [[nodiscard]] float straight_to_rear(const Car& car, const Car& o) const;
    [[nodiscard]] float edge_height(int e, float s) const;
    // m, the lateral offset of the car on edge e, blended during a lane change.
    [[nodiscard]] float _offset(const Car& car, int e) const;
    // The point `back` metres behind the car's front along its path, and the road height there.
    [[nodiscard]] glm::vec2 _point_behind(const Car& car, float back) const;
    [[nodiscard]] float _path_height(const Car& car, float back) const;

    // --- planning
    virtual void _plan(Car& car);
    // Daily traffic density (0..1) at hour h on day (0 Monday .. 6 Sunday).
    [[nodiscard]] static float density(float h, int day);
    [[nodiscard]] static bool is_peak(float h, int day);
    // Weight of a move in the random choice, at peak time or not.
    [[nodiscard]] float move_weight(int from, int m, bool peak) const;

    // --- spawning and despawning
    // Cars at hour h of day for a quality preset: its budget times the density, rounded.
    [[nodiscard]] static int budget(std::string_view quality, float h, int day);
    [[nodiscard]] static int preset_index(std::string_view name);
    [[nodiscard]] Radii radii() const { return RADII[preset_]; }
    // Up to `count` new cars out of sight in the ring around the camera's ground position, in at
    // most `tries` attempts; returns the cars made.
    int spawn_around(glm::vec3 cam, int count, const SpawnTests& tests, int tries = 8);
    [[nodiscard]] float _spawn_weight(int e, bool peak) const;
    // A car may appear at s in that lane of edge e (also for routed cars).
    [[nodiscard]] bool _free_for_spawn(int e, float s, int lane) const;
    // Removes the far, dead-end and in-the-way cars out of sight, then untangles jams; returns
    // the cars removed. `hidden` absent: everything counts as out of sight.
    virtual int despawn_far(glm::vec3 cam, const HiddenTest& hidden);
    // Spawn attempts, and refusals by cause, since the start.
    [[nodiscard]] long spawn_tries() const { return spawn_tries_; }
    [[nodiscard]] long spawn_fail(SpawnRefusal why) const { return spawn_fail_[static_cast<int>(why)]; }

protected:
    void _advance(Car& car, float ds);
    void leave_curve(Car& car);
    // The metres driven count down the crossings the car holds; a hold run down is released.
    void count_down_holds(Car& car, float driven);
    [[nodiscard]] float ahead_in_node(const Car& o, int m, int lane) const;
    [[nodiscard]] float crossing_check(Car& car, const CrossingEntry& cr, float to_line, float to_cross, bool same_edge);
    [[nodiscard]] glm::vec2 rear_point(const Car& o) const;
    [[nodiscard]] bool is_alive(int slot) const { return is_live(slot); }
    [[nodiscard]] static int slot_of(const Car& car) { return car.slot; }

private:
    struct CellObstacle {
        int64_t key = 0;  // 16 m cell
        Obstacle obstacle;
    };
    void rebuild_indexes();
    [[nodiscard]] int wanted_lane(const Car& car, int e, float gap, float lead_v, float to_stop, bool clear) const;
    [[nodiscard]] bool lane_has_room(const Car& car, int e, int target) const;
    [[nodiscard]] bool spawn_place_free(int e, float s, int lane, const GroundTest& occupied) const;
    [[nodiscard]] bool out_of_sight(glm::vec3 p, const HiddenTest& hidden) const { return !hidden || hidden(p); }
    void refuse(SpawnRefusal why) { ++spawn_fail_[static_cast<int>(why)]; }
    void commit(Car& car);
    // Takes back the car's place in the junction ahead; it must be let in again.
    void withdraw(Car& car);
    [[nodiscard]] bool blocks_path(const Car& o, glm::vec2 p, glm::vec2 d) const;
    // The points of the curve of move m from the car's lane of edge e into its next lane, at
    // t = k / PATH_SAMPLES, each with its unit direction.
    using CurveSamples = std::array<std::pair<glm::vec2, glm::vec2>, PATH_SAMPLES + 1>;
    [[nodiscard]] CurveSamples curve_samples(const Car& car, int e, int m) const;
    [[nodiscard]] bool holds(const Car& car, uint64_t key) const;
    // The car holds the crossing and its front is past the crossing's stop line.
    [[nodiscard]] bool stands_across(const Car& car, uint64_t key) const;
    [[nodiscard]] int hold_index(uint64_t key) const;
    void draw_look(Car& car, int model);
    static void erase_slot(std::vector<int>& list, int slot);

    TrafficUntangle untangle_;
    std::shared_ptr<RoadGraph> graph_;
    std::shared_ptr<const TrafficSignals> signals_;
    engine::Rng rng_;
    std::deque<Car> slots_;
    std::vector<uint8_t> alive_;
    std::vector<int> free_slots_;
    std::vector<int> cars_;
    std::vector<std::vector<int>> on_edge_;
    std::vector<std::vector<int>> in_node_;
    std::vector<Car> removed_;
    std::vector<float> turn_speed_;  // m/s, per move
    double time_ = 0.0;
    double cells_time_ = std::numeric_limits<double>::infinity();
    std::vector<std::pair<int64_t, int>> car_cells_;  // (cell key, slot), sorted by key
    std::vector<PriorityFleet> fleets_;
    // The running priority vehicles by line, regrouped with the car grid.
    std::vector<std::vector<const GuidedVehicle*>> by_line_;
    // The stretches of edges run along a tram track against the trams, one per edge and line.
    struct AgainstStretch {
        int e = -1;
        int line = -1;
        float enter = 0.0F;  // m along the edge: a car's stop line before it
        float leave = 0.0F;  // m along the edge: a car whose rear is past it has left it
        float wait = 0.0F;   // m along the line where a tram's front waits for the cars on it, short
                             // of a crossing of a street out of the stretch
    };
    [[nodiscard]] bool on_stretch(const Car& car, const AgainstStretch& st) const;
    std::vector<AgainstStretch> stretches_;
    std::vector<uint64_t> hold_keys_;  // every road crossing key, sorted
    std::vector<int> hold_car_;        // slot holding each key, -1 none
    std::vector<int> hold_id_;         // id of that car
    float hour_ = 15.0F;
    int weekday_ = 1;
    int preset_ = DEFAULT_PRESET;
    long spawn_tries_ = 0;
    std::array<long, SPAWN_REFUSALS.size()> spawn_fail_{};
    std::vector<CellObstacle> obstacles_;  // sorted by cell
    std::vector<int> despawn_scratch_;  // slots, the car list copied for a despawn pass
    int next_id_ = 0;
    int fleet_ = 0;
    Stats stats_;
    HeightAt height_at_;
    HeightLoaded height_loaded_;
    mutable std::vector<float> height_scratch_;  // m, samples of the edge being measured
};

}  // namespace game
