#pragma once
// NPCSpawner: the node "NPCSpawner" (group "npc_spawner") that keeps the streets populated.
// Once a second it works out how many pedestrians the place, the hour and the weather call for
// around the player (or the camera), removes those too far away and recycles some behind the
// camera; every half second it places new ones on the sidewalk network, dressed by the look
// generator, alone, in talking pairs, in chat groups on squares or as a parent with a child.
// After a jump of the population centre it refills the view quickly (the warm-up). Every
// pedestrian it makes is its child; it owns them in `spawned_npcs`. Main thread only.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/rng.h"
#include "engine/os/clock.h"
#include "engine/scene3d/node3d.h"
#include "src/essais/contracts/capture_contracts.h"
#include "src/npc/contracts/fleeing_pedestrian.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/npc/contracts/sidewalk_line.h"
#include "src/npc/npc_records.h"
#include "src/npc/npc_spawner_view.h"
#include "src/npc/plaza_walks.h"

namespace engine {
class Camera3D;
}

namespace game {

class NPCBase;
class TerraceLayer;

class NPCSpawner : public engine::Node3D,
                   public PedestrianPopulation,
                   public DriverSpawner,
                   public CaptureViewpointListener {
public:
    static constexpr const char* NODE_NAME = "NPCSpawner";
    static constexpr const char* GROUP = "npc_spawner";
    static constexpr const char* CLASS = "NPCSpawner";
    static constexpr std::string_view PROFILE_LABEL = "PNJ (scènes)";
    static constexpr std::string_view CHILD_SCENE = "scenes/npcs/pnj_enfant";
    static constexpr std::array<std::string_view, 6> SCENES = {
        "scenes/npcs/pnj_etudiante", "scenes/npcs/pnj_cadre", "scenes/npcs/pnj_retraitee",
        "scenes/npcs/pnj_retraite",  "scenes/npcs/pnj_lyceen", "scenes/npcs/pnj_mere"};

    static constexpr double CHECK_INTERVAL = 1.0;   // s
    static constexpr double WARMUP = 3.0;           // s
    static constexpr int WARMUP_PER_FRAME = 2;
    // While the loading screen hides the standing world, the warm-up's tries take this much of
    // each frame instead (at least WARMUP_PER_FRAME of them).
    static constexpr int64_t WARMUP_HIDDEN_BUDGET_US = 3000;
    // In-view tries in a row that place nobody: the view holds no free spot, and the warm-up
    // fills the streets around.
    static constexpr int WARMUP_VIEW_MISSES = 16;
    static constexpr float JUMP = 150.0f;           // m of centre move that starts a warm-up
    // The view rules' distances, shares and edge angle are SpawnerView's.
    static constexpr double PLAZA_GROUP = 0.22;
    static constexpr double PLAZA_TALK = 0.3;
    static constexpr float TRACK_CLEAR = 3.2f;      // m; + 1.5 for groups
    static constexpr float GROUP_CLEAR = 1.5f;
    static constexpr int FOREGROUND_GROUPS = 2;
    static constexpr float FOREGROUND_MIN = 8.0f, FOREGROUND_MAX = 35.0f;
    static constexpr float FOREGROUND_SEEN = 40.0f; // m from the camera a group counts
    static constexpr int MAX_PER_LINE = 3;
    static constexpr float LINE_GAP = 15.0f;
    static constexpr float SPACING = 3.0f;
    static constexpr double RECYCLE_ANGLE = 110.0;  // degrees from the camera's forward
    static constexpr float RECYCLE_MIN = 20.0f;
    static constexpr int RECYCLE_PER_CHECK = 2;
    static constexpr int ATTEMPTS = 8;
    static constexpr float COUNT_RANGE = 60.0f;     // m: "in view" counting
    static constexpr float PARTNER_AHEAD = 1.3f;
    static constexpr int DEFAULT_CAP = 30;
    static constexpr int DEFAULT_DAY = 316;         // day of the year outside the scene tree
    static constexpr double FADE = 1.2;             // s of a fade-in
    static constexpr float CLIENT_SIDEWALK = 25.0f; // m: a released client farther from a sidewalk stands idle
    static constexpr double CLIENT_FALLBACK_HOUR = 15.0;   // a client at an hour nobody walks is drawn as then
    static constexpr int POPULATE_TRIES = 6;        // placements per wanted pedestrian in populate

    NPCSpawner();
    ~NPCSpawner() override;

    // --- settings
    int max_npcs = -1;                 // ≥ 0: a fixed cap; −1: the quality preset's
    float spawn_radius = 80.0f;
    float despawn_radius = 110.0f;
    float min_spawn_distance = 20.0f;
    double spawn_interval = 0.5;
    int spawn_per_tick = 3;
    float spawn_height = 1.0f;
    // The warm-up's clock in microseconds: the run's own, unless a test drives it.
    int64_t (*warm_clock)() = &engine::os::Clock::usec_since_launch;

    // --- switches
    bool auto_spawn = true;
    bool center_on_camera = false;
    bool warmup_enabled = true;
    bool refill_enabled = true;
    bool groups_enabled = true;
    bool looks_enabled = true;

    // --- state other areas read or set
    std::vector<engine::ObjectRef<NPCBase>> spawned;   // the pedestrians owned, in order of creation
    std::vector<engine::ObjectRef<NPCBase>> lent;      // owned, lent out: not counted, not recycled
    std::vector<engine::ObjectRef<NPCBase>> seated_customers;   // made for the terraces, which own them
    std::vector<std::string> npc_scenes;                        // the loaded pedestrian scenes
    engine::Rng rng;
    double _warmup = WARMUP;
    glm::vec3 _last_center{std::numeric_limits<float>::infinity()};
    engine::ObjectRef<TerraceLayer> terraces;   // the child "Terrasses", made on entering the scene

    // The pedestrian cap: `max_npcs`, else the quality preset's "pnj", else 30.
    [[nodiscard]] int cap() const;
    [[nodiscard]] int target() const { return target_; }
    [[nodiscard]] bool target_known() const { return target_known_; }
    [[nodiscard]] bool capture_mode() const { return capture_; }
    [[nodiscard]] bool live_capture() const { return live_capture_; }
    [[nodiscard]] bool scene_loaded(std::string_view path) const;

    // --- placing
    // `in_view`: 0 ordinary (view-aware), 1 anywhere, 2 only in view; negative radii mean
    // `min_spawn_distance` and `spawn_radius`.
    NPCBase* _try_spawn_npc(glm::vec3 center, int in_view = 0, float r_min = -1.0f, float r_max = -1.0f);
    NPCBase* _spawn_profile(const PedestrianProfile& profile, const SidewalkSpot& spot);
    [[nodiscard]] PedestrianProfile dress(const PedestrianProfile& profile, glm::vec3 at, bool allow_bike = true);
    [[nodiscard]] PedestrianProfile _companion(std::string_view quartier, double hour, bool rain);
    NPCBase* _spawn_partner(NPCBase& npc, const SidewalkSpot& spot, std::string_view quartier, double hour, bool rain);
    std::vector<NPCBase*> _spawn_group(NPCBase& npc, const SidewalkSpot& spot, int size, std::string_view quartier,
                                       double hour, bool rain);
    NPCBase* _spawn_child(NPCBase& adult, const SidewalkSpot& spot, double hour);
    // An undressed pedestrian of a drawn loaded scene at `pos`, owned at once; nothing over water.
    void _spawn_npc_at(glm::vec3 pos);
    [[nodiscard]] double _hour() const;
    [[nodiscard]] bool _raining() const;

    // --- lending
    // A repeatable client for `seed`: a dressed companion of the district at `at` for the hour
    // and the rain (as at 15:00 when nobody walks now), without a bike, phone in hand, standing
    // still at `at` facing `yaw` (rad), held with the wait reason "ride" and marked
    // RidePassengerMarks::META_CLIENT. Not in `spawned`; the spawner's generator is left as it was.
    // nullptr over water or when its scene is not loaded.
    NPCBase* spawn_client(glm::vec3 at, double yaw, uint64_t seed);
    // A lent client back into the crowd: unmarked, restored from its ride, on the nearest
    // sidewalk within 25 m (idle off route without one) unless it leaves on its own already,
    // then owned like the others. Freed pedestrians and those already owned are ignored.
    void release_client(NPCBase* npc);

    // --- terrace customers
    // A customer seated on `chair` (−z its forward): a dressed companion of the district there,
    // for the hour and the rain, without a bike. The terrace layer owns it: it is not in
    // `spawned` and despawn_all leaves it. nullptr when its scene is not loaded.
    NPCBase* spawn_seated(const engine::Transform3D& chair);
    // Whether terraces may seat anybody: outside capture mode, or with "--pnj" or "--pnj-jeu=".
    [[nodiscard]] bool customers_allowed() const;

    // --- filling at once
    // Places up to `count` pedestrians within `r_min`..`r_max` m of `center`, in view first
    // when `in_view` (then anywhere for what is left); `dense` skips the affluence filter and
    // the line of sight and triples the per-line limit for the call. Answers how many were
    // added, partners, groups and children included (so possibly above `count`).
    int populate(glm::vec3 center, int count, float r_min = 4.0f, float r_max = 70.0f, bool in_view = true, bool dense = false);
    // Before each screenshot (group "capture_viewpoint", joined in capture mode only): no
    // pedestrian unless "--pnj" (the view filled at once) or "--pnj-jeu=" (a warm-up around
    // the camera).
    void apply_viewpoint(const engine::io::Json& viewpoint) override;
    // The pedestrian paths given by the map; any at all stops the fallback pedestrians.
    void set_pedestrian_data(std::vector<std::vector<glm::vec3>> paths) { pedestrian_paths = std::move(paths); }
    std::vector<std::vector<glm::vec3>> pedestrian_paths;

    // --- counts
    [[nodiscard]] int get_npc_count() const { return static_cast<int>(spawned.size()); }
    [[nodiscard]] int count_in_view(const engine::Camera3D* camera) const;
    // The seated terrace customers still standing in the world, and those of them whose point
    // 1 m above is in the camera's view within 60 m.
    [[nodiscard]] int seated_count() const;
    [[nodiscard]] int count_seated_in_view(const engine::Camera3D* camera) const;

    // --- PedestrianPopulation
    [[nodiscard]] double fill_ratio() const override;
    void despawn_all() override;
    void set_auto_spawn(bool on) override { auto_spawn = on; }
    [[nodiscard]] bool auto_spawning() const override { return auto_spawn; }
    [[nodiscard]] std::vector<engine::Node3D*> spawned_npcs() const override;
    engine::Node3D* spawn_npc_at(glm::vec3 pos) override;
    bool lend(engine::Node3D& npc) override;
    void give_back(engine::Node3D& npc) override;
    void remove(engine::Node3D& npc) override;
    // The pedestrians lent out now.
    [[nodiscard]] int lent_count() const;

    // --- DriverSpawner
    FleeingPedestrian* spawn_driver(glm::vec3 pos) override;

    // One frame of the population loop (public for tests and benchmarks).
    void update(double delta);

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override { update(delta); }

private:
    void load_scenes();
    void refresh_view();
    [[nodiscard]] bool seen(glm::vec3 p) const { return view_.seen(p); }
    // The live pedestrians of `list` whose point 1 m above is in the camera's view within 60 m.
    [[nodiscard]] int count_seen(const std::vector<engine::ObjectRef<NPCBase>>& list, const engine::Camera3D* camera) const;
    // The sight ray from the camera to p is free (pedestrians and the player cut none).
    [[nodiscard]] bool in_sight(glm::vec3 p) const;
    [[nodiscard]] bool crowded(const SidewalkSpot& spot) const;
    [[nodiscard]] bool over_water(glm::vec3 p) const;
    // The physics world and the water the squares' loops keep clear of.
    [[nodiscard]] PlazaSpace plaza_space() const;
    [[nodiscard]] bool street_data_off() const;
    void check(glm::vec3 center, bool on_foot);
    void warm_fill(glm::vec3 center);
    [[nodiscard]] bool loading_hides_world() const;
    void drop_freed();
    void remove_far(glm::vec3 center);
    void recycle_behind();
    void keep_foreground_groups();
    void fallback_pedestrian(glm::vec3 center);
    [[nodiscard]] NPCBase* instance(const std::string& scene, glm::vec3 at);
    // The same with the pedestrian's own seed given, and a mark set before it enters the scene.
    [[nodiscard]] NPCBase* instance_seeded(const std::string& scene, glm::vec3 at, uint32_t seed, std::string_view mark = {});
    void own(NPCBase& npc);
    void free_npc(NPCBase& npc);

    SpawnerView view_;   // what the camera sees this frame
    int target_ = 0;
    bool target_known_ = false;
    int view_misses_ = 0;             // the warm-up's in-view tries in a row that placed nobody
    double check_timer_ = 0.0;
    double spawn_timer_ = 0.0;
    bool capture_ = false;
    bool capture_fill_ = false;
    bool live_capture_ = false;
    bool dense_ = false;
    PedestrianProfile pick_;          // the profile drawn for a placement, its storage reused
    std::vector<glm::vec3> centres_;  // the foreground groups' centres
    std::string quartier_;            // the district of a placement
};

}  // namespace game
