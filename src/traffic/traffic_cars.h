#pragma once
// TrafficCars: the node "Traffic" under "Nantes" that owns the road traffic of the whole game.
// It reads the road graph on the worker task "graphe routier" while the tiles are built; once the
// world is placed and the guided networks are ready (or 60 s have passed), it joins their
// crossings to it and builds the simulation on the same worker task, then steps the
// simulation every physics tick around the current camera: clock, obstacles, the step itself,
// spawning and despawning, pooled bodies, horns, night lights and sound, in that order. Every
// frame it draws the cars. Joins the groups "traffic_cars" and "graphics_quality".

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/jobs/task_handle.h"
#include "engine/scene3d/node3d.h"
#include "src/scenes/contracts/quality_listener.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/traffic/traffic_audio.h"
#include "src/traffic/traffic_bodies.h"
#include "src/traffic/traffic_bus_trace.h"
#include "src/traffic/traffic_drawing.h"
#include "src/traffic/traffic_heights.h"
#include "src/traffic/traffic_impacts.h"
#include "src/traffic/traffic_options.h"
#include "src/traffic/traffic_priority.h"
#include "src/traffic/traffic_routed_sim.h"
#include "src/traffic/traffic_sim.h"
#include "src/traffic/traffic_view.h"
#include "src/tram/contracts/giving_way_network.h"

namespace engine {
class Camera3D;
}

namespace game {

class DodgingPedestrian;
class VehicleBase;
enum class Glass;

// Something the traffic must not drive into, gathered every 0.1 s around the camera.
struct TrafficObstacle {
    glm::vec3 p{0.0F};
    float half = 0.5F;     // m, half-width
    bool player = false;   // a car held up by it may honk
    bool zone = false;     // ignored by a car whose front is already inside it
    bool priority = false; // ignored by a car clearing itself out of the way
    engine::ObjectId owner = 0;  // the node standing there; 0 for a tram's section
};

class TrafficCars : public engine::Node3D, public RoadTraffic, public GivingWayNetwork, public QualityListener {
public:
    struct Ranges {
        float near, mid, far, collide, sound;  // m
    };
    struct PresetRanges {
        const char* preset;
        Ranges ranges;
    };
    static constexpr std::array<PresetRanges, 6> RANGES = {{
        {"tres_bas", {25.0F, 70.0F, 140.0F, 30.0F, 25.0F}},
        {"mobile", {30.0F, 90.0F, 180.0F, 35.0F, 30.0F}},
        {"bas", {35.0F, 110.0F, 220.0F, 45.0F, 35.0F}},
        {"moyen", {50.0F, 150.0F, 320.0F, 50.0F, 40.0F}},
        {"eleve", {60.0F, 180.0F, 360.0F, 60.0F, 45.0F}},
        {"ultra", {70.0F, 200.0F, 380.0F, 70.0F, 50.0F}},
    }};
    static constexpr double OBSTACLE_PERIOD = 0.1;  // s
    static constexpr double SPAWN_PERIOD = 0.1;     // s
    static constexpr double DESPAWN_PERIOD = 0.5;   // s
    static constexpr double CLOCK_PERIOD = 5.0;     // s
    static constexpr int SPAWN_FILL = 6;
    static constexpr int SPAWN_PER_STEP = 2;
    static constexpr int FILL_TRIES = 16;
    static constexpr int STEP_TRIES = 6;
    static constexpr int TRIM_TOLERANCE = 3;
    static constexpr int POOL_MARGIN = 16;  // cars beyond the largest budget the pools are grown for
    static constexpr float PLAYER_HALF = 0.5F;   // m
    static constexpr float NPC_HALF = 0.35F;     // m
    static constexpr float VEHICLE_HALF = 1.0F;  // m
    static constexpr float BIG_HALF = 1.3F;      // m
    static constexpr size_t OBSTACLE_RESERVE = 256;  // obstacles kept allocated besides the trams' points
    static constexpr float HIDDEN_MARGIN = 3.5F; // m
    static constexpr float SIGHT_LIFT = 0.8F;    // m above the car where sight is tested
    static constexpr float OBSTACLE_EXTRA = 40.0F;  // m beyond the despawn radius
    static constexpr double NETWORK_WAIT = 60.0;  // s
    static constexpr int PROFILE_TICKS = 120;
    static constexpr int MEASURE_CELLS = 8;        // road-graph cells looked at per tick
    static constexpr float MEASURE_MOVE = 32.0F;   // m the camera moves before the roads are looked at again
    static constexpr const char* WORKER = "graphe routier";
    static constexpr const char* MILESTONE = "voitures prêtes";

    TrafficCars();
    ~TrafficCars() override;

    // The live node inside the scene tree, or null.
    [[nodiscard]] static TrafficCars* instance();
    [[nodiscard]] static Ranges ranges_of(const std::string& preset);
    // Monday 0 .. Sunday 6 of a calendar date.
    [[nodiscard]] static int weekday_of(int year, int month, int day);

    // --- RoadTraffic
    [[nodiscard]] bool ready_all() const override { return ready_all_; }
    void set_enabled(bool on) override;
    [[nodiscard]] std::shared_ptr<const RoadGraph> road_graph() const override { return graph_; }
    int clear_around(glm::vec3 point, float radius) override;
    // --- GivingWayNetwork: where a tram waits for the cars on a street run along its track
    // against it; the car's body when it has one, else this node.
    [[nodiscard]] PriorityWait priority_wait(const GuidedVehicle& tram) const override;

    // --- queries
    [[nodiscard]] TrafficRoutedSim* sim() const { return sim_.get(); }
    [[nodiscard]] bool enabled() const { return enabled_; }
    [[nodiscard]] bool frozen() const { return frozen_; }
    [[nodiscard]] bool filled() const { return filled_; }
    [[nodiscard]] const std::string& quality() const { return quality_; }
    [[nodiscard]] const Ranges& ranges() const { return ranges_; }
    [[nodiscard]] double setup_ms() const { return setup_ms_; }
    // Level crossings the road graph was given (0 when the trains were not ready in time).
    [[nodiscard]] int gate_count() const { return gates_; }
    // The guided networks whose vehicles the cars give way to, and the crossings of their lines.
    [[nodiscard]] const TrafficPriority& priority() const { return priority_; }
    [[nodiscard]] int64_t seed() const { return options_.seed; }
    [[nodiscard]] const TrafficOptions& options() const { return options_; }
    [[nodiscard]] int budget() const;
    [[nodiscard]] int active_count() const;
    [[nodiscard]] int count_in_view(const engine::Camera3D* cam) const;
    // Out of the player's sight: no camera, beyond `far`, or 3.5 m outside a plane of the view.
    [[nodiscard]] bool is_hidden(glm::vec3 p) const;
    [[nodiscard]] static bool is_hidden_from(const CameraView* view, float far, glm::vec3 p);
    // A drivable car of the group "vehicles" (a real body, not a traffic record) within
    // `reach` m of the ground point: a lane point no traffic car may appear on.
    [[nodiscard]] static bool real_car_near(engine::SceneTree& tree, glm::vec2 p, float reach);
    // The tests the spawn asks of the world (checks).
    [[nodiscard]] const TrafficSim::SpawnTests& spawn_tests() const { return spawn_tests_; }
    [[nodiscard]] const std::array<int, 3>& visible_counts() const { return drawing_.visible_counts(); }
    [[nodiscard]] const TrafficDrawing& drawing() const { return drawing_; }
    [[nodiscard]] TrafficBodies* bodies() const { return bodies_.get(); }
    [[nodiscard]] const std::vector<TrafficObstacle>& obstacles() const { return obstacles_; }
    [[nodiscard]] float height_at(glm::vec2 p, bool bridge) { return heights_.at(p, bridge); }
    [[nodiscard]] float night() const { return night_; }
    [[nodiscard]] float hour() const { return hour_; }
    [[nodiscard]] int weekday() const { return weekday_; }
    [[nodiscard]] glm::vec3 box_size(int model) const;
    [[nodiscard]] const TrafficCar* car_of_body(const engine::Node* body) const;
    // Microseconds of main-thread time spent in physics ticks that did work, and their number.
    [[nodiscard]] double tick_usec() const { return tick_usec_; }
    [[nodiscard]] long ticks_run() const { return ticks_run_; }
    [[nodiscard]] double worst_tick_usec() const { return worst_tick_usec_; }

    // --- commands
    void apply_quality(const std::string& preset) override;
    // The hour the simulation runs at instead of the clock's (weekday 1); -1: the clock.
    void set_forced_hour(double hour) { forced_hour_ = hour; }
    [[nodiscard]] double forced_hour() const { return forced_hour_; }
    void clear_filled() { filled_ = false; }
    void _update_clock();
    // Returns the bodies of the simulation's removed cars to the pool.
    void _release_removed();
    // Flags the car of a body as standing in the way; false when the body is not a live car.
    bool mark_in_way(const engine::Node* body);
    // Gives the node a simulation already built (tests and tools): it is ready at once.
    void adopt_sim(std::shared_ptr<RoadGraph> graph, std::unique_ptr<TrafficRoutedSim> sim, double setup_ms = 0.0);
    // --- struck and taken cars
    // The takeable car (stopped, not in a junction, not routed) whose driver door is nearest
    // to `pos` on the ground, within `reach`; nullptr without a simulation or while disabled.
    [[nodiscard]] TrafficCar* takeable_near(glm::vec3 pos, float reach = TrafficImpacts::TAKE_REACH);
    [[nodiscard]] glm::vec3 driver_door(const TrafficCar& car) const;
    // The record becomes a drivable car in place, with its model and paint; the record leaves
    // the simulation and its body goes back to the pool. nullptr when no car could be made.
    VehicleBase* promote(TrafficCar& car, Glass window);
    // Promotes the car with its window open; its driver gets out and runs off.
    VehicleBase* take(TrafficCar& car);
    // The pedestrian who left the last taken car (kept when none could be made).
    [[nodiscard]] engine::Node3D* last_driver() const;
    void clear_last_driver() { last_driver_ = {}; }
    // The traffic's sound node, null headless.
    [[nodiscard]] TrafficAudio* audio() const { return audio_.get(); }
    // Promotes the first car the player's driven car is striking (at most one per call).
    void impact_check();
    // One physics tick as the node runs it, around the camera position c and its view.
    void tick(double delta, glm::vec3 c, const CameraView* view);
    // One frame's drawing around c.
    void draw(glm::vec3 c);

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    struct BuildResult {
        std::shared_ptr<RoadGraph> graph;
        std::unique_ptr<TrafficRoutedSim> sim;
        double ms = 0.0;
        int gates = 0;  // level crossings handed to the graph
        TrafficPriority priority;  // the networks the cars give way to, their crossings attached
    };

    engine::Task<void> set_up();
    void finish_set_up(BuildResult result);
    void warm_pools();
    void collect_obstacles(glm::vec3 c);
    void spawn_and_despawn(double delta, glm::vec3 c, const CameraView* view);
    void trim_overflow(glm::vec3 c, const CameraView* view);
    void update_night();
    void measure_roads_ahead(glm::vec3 c);
    void play_horns();
    [[nodiscard]] TrafficImpacts::SizeOf size_of() const;
    [[nodiscard]] bool pinned(const TrafficCar& car) const;
    void driver_leaves(VehicleBase& taken, const engine::Transform3D& xf, glm::vec3 size);
    void profile_tick();

    // The spawning pass's tests, made once: out of sight from this tick's view, ground loaded.
    TrafficSim::SpawnTests spawn_tests_;
    std::optional<CameraView> view_;             // the current camera's, taken each tick
    const CameraView* tick_view_ = nullptr;     // the view of the tick under way
    TrafficOptions options_;
    TrafficBusTrace bus_trace_;  // run after each tick with "--trace-bus"
    std::string quality_ = "moyen";
    Ranges ranges_ = RANGES[3].ranges;
    bool ready_all_ = false;
    bool enabled_ = true;
    bool frozen_ = false;
    bool filled_ = false;
    double forced_hour_ = -1.0;
    float hour_ = 15.0F;
    int weekday_ = 1;
    double setup_ms_ = 0.0;
    int gates_ = 0;  // level crossings the graph was given
    TrafficPriority priority_;
    std::shared_ptr<RoadGraph> graph_;
    std::unique_ptr<TrafficRoutedSim> sim_;
    std::shared_ptr<BuildResult> building_;
    engine::jobs::TaskHandle worker_;
    TrafficDrawing drawing_;
    std::unique_ptr<TrafficBodies> bodies_;
    TrafficHeights heights_;
    std::array<glm::vec3, TrafficBody::MODEL_COUNT> sizes_{};
    std::vector<TrafficObstacle> obstacles_;
    std::vector<int> trim_scratch_;
    engine::ObjectRef<engine::Node3D> last_driver_;
    engine::ObjectRef<TrafficAudio> audio_;  // the child "Sons"; none headless
    std::vector<DodgingPedestrian*> standing_;  // pedestrians asked to step aside, reused
    // The road heights around the camera are measured a few grid cells a tick, ahead of the
    // cars, so that the simulation's own measuring of a new edge seldom falls in a tick.
    int measure_cell_ = 0;
    glm::vec3 measured_at_{0.0F};
    bool measuring_ = false;
    double clock_acc_ = 0.0;
    double obstacle_acc_ = 0.0;
    double spawn_acc_ = 0.0;
    double despawn_acc_ = 0.0;
    float night_ = -1.0F;
    double night_checked_ = -1.0;  // s of wall time
    // Profiling sums, microseconds, and the ticks they cover.
    double prof_obstacles_ = 0.0, prof_sim_ = 0.0, prof_spawn_ = 0.0, prof_bodies_ = 0.0, prof_draw_ = 0.0;
    int prof_ticks_ = 0;
    double tick_usec_ = 0.0;
    double worst_tick_usec_ = 0.0;
    long ticks_run_ = 0;
};

}  // namespace game
