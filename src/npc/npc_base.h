#pragma once
// NPCBase: one person on foot. A kinematic character body of the physics world (it slides along
// what it meets and knows whether it stands on a floor) that carries a visible person under
// "Model", runs a state machine of ten behaviour states, and offers the fields through which
// the rest of the game reads and directs it. Every pedestrian of the city is one: what differs
// is the scene it is made from, the profile given to `configure` and the task given afterwards.
//
// Directing it from outside:
// - hold it: `on_route` true, `set_wait_reason("ride")`, `route` and `escape` cleared, then
//   `change_state("Wait")`; it stands without end and its holder may place it (`hold()`);
// - walk it to points: `route` cleared, `escape` = {pts, i 0, no "then", speed, anim}, then
//   `change_state("Escape")`; the walk is over when `escape` is empty again;
// - send it along a sidewalk: `start_route`; seat it: `configure`, then `sit_at`; make it run:
//   `run_away`.
// The world finds pedestrians by the group "npc" and by the collision layer LAYER. Main thread.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/core/rng.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"
#include "src/npc/contracts/dodging_pedestrian.h"
#include "src/npc/contracts/fleeing_pedestrian.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_records.h"
#include "src/rides/contracts/ride_passenger.h"

namespace engine {
class MeshInstance3D;
class Skeleton3D;
namespace assets {
class ModelScene;
}
namespace anim {
class AnimationPlayer;
}
namespace physics {
class CharacterBody;
class PhysicsWorld;
}  // namespace physics
}  // namespace engine

namespace game {

class NPCStateMachine;
class NpcBodyView;
struct NpcAvoidanceAgent;

// What a pedestrian scene sets on its body (each scene may change them).
struct NpcSceneSettings {
    double walk_speed = 2.5;                 // m/s of the "Walking" wander
    double run_speed = 5.0;                  // m/s of "Fleeing"
    double waypoint_reach_threshold = 1.0;   // m at which a wander or flee target is reached
    double idle_time_min = 2.0;              // s, shortest "Idle" pause
    double idle_time_max = 8.0;              // s, longest
    double wander_radius = 50.0;             // m, farthest wander target
    std::string animation_set = "m";         // suffix of the body's clip set in the shared library
    std::string atlas_material;              // material file replacing MATERIAL on the model; "" none
    float radius = 0.3f;                     // m, the collision capsule
    float height = 1.75f;                    // m
};

class NPCBase : public engine::Node3D, public DodgingPedestrian, public FleeingPedestrian, public RideBorrowed {
public:
    static constexpr const char* GROUP = "npc";
    static constexpr engine::physics::LayerMask LAYER = 4;   // the pedestrians' layer bit (layer 3)
    static constexpr engine::physics::LayerMask MASK = 1;    // what the body collides with: the world
    static constexpr double CLEAR = 1.6;                     // m, default clearance of a step aside

    static constexpr std::string_view ANIM_IDLE = "idle";
    static constexpr std::string_view ANIM_WALKING = "walking";
    static constexpr std::string_view ANIM_FLEEING = "fleeing";
    static constexpr std::string_view ANIM_DEAD = "dead";
    static constexpr std::string_view HIPS_BONE = "mixamorig_Hips";
    static constexpr std::string_view ANIMATIONS = "assets/models/characters/pnj/pnj_animations.glb";
    static constexpr std::string_view MATERIAL = "assets/models/characters/pnj/pnj_material.glb";
    static constexpr std::array<float, 2> LOD_DISTANCES = {12.0f, 30.0f};  // m, ends of LOD0 and LOD1
    static constexpr float LOD_MARGIN = 1.0f;     // m at both ends of each range
    static constexpr float FAR_RANGE = 250.0f;    // m, end of LOD2 before the quality scale
    static constexpr double STROLL_SPEED = 1.35;  // m/s, the walk clip's rate-1 speed
    static constexpr float FAR = 30.0f;           // m beyond which a visible body is in tier 1
    static constexpr float HIDDEN_NEAR = 3.0f;    // m within which a body out of view stays drawn
    static constexpr double FAR_STEP = 0.1;       // s, animation step in tier 1
    static constexpr double CHECK_STEP = 0.5;     // s between distance and weather checks
    static constexpr double CHECK_JITTER = 0.1;   // s, random part added to each
    static constexpr std::array<std::string_view, 3> MINOR_MARKS = {"enfant", "ado", "lyceen"};
    static constexpr double DODGE_TIME = 0.45;    // s
    static constexpr double EVADE_TIME = 0.16;    // s
    static constexpr int HITS_TO_FALL = 3;        // blows that knock down whatever their power
    static constexpr double KNOCKDOWN_POWER = 2.0;  // a blow this strong knocks down at once
    static constexpr double BRAVE_SHARE = 0.25;   // chance that a pedestrian fights back
    static constexpr double WITNESS_FLEE = 9.0;   // m beyond which a witness keeps calm half the time
    static constexpr double DROP_THROW = 2.0;     // the blow's direction times this throws what it drops
    static constexpr float SINK_SPEED = 5.0f;     // m/s down while drowning
    static constexpr double DROWN_TIME = 5.0;     // s in water before drowning at the latest
    static constexpr float HEAD_HEIGHT = 1.6f;    // m above the feet where the head is
    static constexpr size_t ROUTE_POINTS = 128;   // points a route keeps room for

    explicit NPCBase(NpcSceneSettings settings = {}, std::string name = "NPC");
    ~NPCBase() override;

    // --- the scene
    [[nodiscard]] const NpcSceneSettings& settings() const { return settings_; }
    // The visible person, adopted as the child "Model" (before entering the scene).
    void set_model(std::unique_ptr<engine::Node3D> model);
    // The model file whose figure becomes "Model" when the body enters the scene (main thread),
    // unless a model was given.
    void set_model_source(std::shared_ptr<engine::assets::ModelScene> source) { model_source_ = std::move(source); }
    // The scene file the body was made from ("scenes/npcs/pnj_cadre.glb"); "" when none.
    [[nodiscard]] const std::string& scene_file() const { return scene_file_; }
    void set_scene_file(std::string file) { scene_file_ = std::move(file); }

    // --- appearance and animation
    // Takes a pedestrian profile; called once by the creator after the body entered the scene.
    void configure(const PedestrianProfile& profile);
    // Region tints and proportions on the model; `body_scale` = its height.
    void apply_look(const LookRecord& look);
    // The arm pose, made under the skeleton when missing; nullptr without a skeleton.
    NpcArmPose* ensure_arm_pose();
    // Talking hands on (or off) through the arm mode.
    void set_talking(bool on);
    // A hand waving above the head (a ride client hailing its car), before any other arm mode
    // but sitting; off when the ride gives the pedestrian back.
    void set_waving(bool on);
    [[nodiscard]] bool waving() const { return waving_; }
    // The animation player's rate k / body scale and the dog's k × 1.4, unless the view drives.
    void set_walk_speed_scale(double k);
    // "idle", "walking", "fleeing" or "dead", through the body view; nothing without one.
    void play_animation(std::string_view name);
    // The visible person's position, the body's own without a view.
    [[nodiscard]] glm::vec3 body_position() const;
    // Every geometry under the body turns transparent and fades back in over `duration` s.
    void fade_in(double duration = 1.2);
    // A minor by the profile id or the scene file, or by a body scale under 0.8.
    [[nodiscard]] bool is_child() const;

    // --- tasks
    // Sits on a chair given as a transform, and freezes into a still figure.
    void sit_at(const engine::Transform3D& chair);
    // Walks the sidewalk polyline `pts` from segment `index`, towards later points for +1,
    // earlier for -1, either with equal chance for 0.
    void start_route(const std::vector<glm::vec3>& pts, int index, int dir = 0);
    // Runs through `pts` in "Escape", kept to `guard`, then resumes `then`'s sidewalk.
    void run_away(const std::vector<glm::vec3>& pts, const std::optional<EscapeContinuation>& then,
                  const std::optional<EscapeGuard>& guard) override;
    // The partner takes a copy of the route 0.8 m beside this one (wider when their avoidance
    // discs would meet, beside a pram), both at the slower pace.
    void leave_with_partner();
    static constexpr double PARTNER_SIDE = 0.8;        // m between the lanes of a pair
    static constexpr double PARTNER_CLEARANCE = 0.05;  // m kept between their avoidance discs
    // Back onto the route's lane, beside the segment being walked.
    void snap_to_lane();
    // Where "Walking" and "Fleeing" head.
    void set_target_position(glm::vec3 target) { target_ = target; }
    [[nodiscard]] glm::vec3 target_position() const { return target_; }
    // The hold of the directing contract: standing in "Wait" for `reason` without end.
    void hold(std::string_view reason = "ride");
    void change_state(std::string_view name);
    // Enters `name`, running its enter again when it is already the current state.
    void restart_state(std::string_view name);

    // --- reactions to vehicles (the street's cars, buses and trams ask them)
    // Steps aside from the vehicle's path over DODGE_TIME, unless pinned, seated, stepping
    // aside already or dead.
    void dodge(const engine::Node3D& vehicle, double clear = CLEAR);
    // The same over EVADE_TIME; may replace a running step aside, never another evasion.
    void evade(const engine::Node3D& vehicle, double clear = CLEAR);
    // Run over or drowned: drops what it holds and is thrown along `impact` (m/s), off the
    // pedestrians' layer, freed later. A dead body is not killed again.
    void kill(glm::vec3 impact = glm::vec3(0.0f));

    // --- reactions to violence (the player's fists and feet, the wanted level)
    // False for a child, a seated body, one without state machine, and in "Dead" or "Knockdown".
    [[nodiscard]] bool can_be_hit() const;
    // Whether the content policy allows violence now (the default audience's rule without one).
    [[nodiscard]] bool violence_allowed() const;
    // A blow of `power` from `from` along `dir` (from the attacker toward the body): "stagger",
    // "down", or "" when it is not hit (no violence allowed, or `can_be_hit` false).
    std::string_view take_hit(engine::Node3D* from, double power, glm::vec3 dir);
    // Violence seen at `from`: it runs, surely within WITNESS_FLEE m, half the time beyond.
    void witness_violence(glm::vec3 from);
    // Runs away from `from` along its own sidewalk in "Escape", or in "Fleeing" without one.
    void flee_from(glm::vec3 from);
    // The run along `route` away from `from` for a body at `at`: up to six points of the
    // polyline, turning back when the threat lies ahead; none without a usable route.
    [[nodiscard]] static std::optional<EscapeContinuation> escape_path(const NpcRoute& route, glm::vec3 at, glm::vec3 from);
    // The wanted level rose: "Fleeing", unless seated, dead or down.
    void trigger_flee();
    // Lets go of what it holds and pushes: hand props and pushed ones fall (thrown along
    // `impact`, m/s), the leash hides; worn props and the dog stay. Once until it gets up.
    void drop_held(glm::vec3 impact = glm::vec3(0.0f));
    // Pinned: it neither steps aside nor reacts, and stands where it is put; the crowd no
    // longer steers it.
    void pin();
    [[nodiscard]] bool pinned() const { return pinned_; }
    // s of the idle pauses from now on; restarts "Idle" when it is current so they apply at once.
    void set_idle_time(double min_s, double max_s);

    // --- queries
    [[nodiscard]] NPCStateMachine* state_machine() const { return state_machine_.get(); }
    [[nodiscard]] bool is_in_state(std::string_view state) const;
    // "" without a state machine.
    [[nodiscard]] std::string_view current_state() const;
    [[nodiscard]] glm::vec3 velocity() const { return velocity_; }
    void set_velocity(glm::vec3 v) { velocity_ = v; }
    [[nodiscard]] bool is_on_floor() const;
    [[nodiscard]] std::string_view wait_reason() const override { return wait_reason_; }
    void set_wait_reason(std::string_view reason) { wait_reason_.assign(reason); }
    [[nodiscard]] int tier() const { return tier_; }
    [[nodiscard]] bool in_water() const { return in_water_; }
    [[nodiscard]] double check_timer() const { return check_timer_; }
    [[nodiscard]] engine::physics::CharacterBody* body() const { return body_.get(); }
    // m/s of a running step aside (zero when none) and its time left.
    [[nodiscard]] glm::vec3 dodge_velocity() const { return dodge_; }
    [[nodiscard]] double dodge_left() const { return dodge_left_; }
    [[nodiscard]] bool evading() const { return evading_; }
    // What it held is dropped (from a knock-down or death until it gets up).
    [[nodiscard]] bool down() const { return down_; }
    void set_down(bool d) { down_ = d; }
    [[nodiscard]] bool rain_seen() const { return rain_; }

    // --- movement, for the states
    // Moves by the velocity, sliding along the world (mask 1); without a physics world the
    // body moves freely and counts as standing.
    void move_and_slide(double delta);
    // Faces the ground direction (dx, dz) at once.
    void face(glm::vec3 direction);
    // Turns the yaw toward the ground direction by `fraction` of the way (uncapped).
    void turn_toward(glm::vec3 direction, double fraction);
    // Stands the body at `at`, its yaw turned toward the ground direction by `fraction` of the
    // way, in one move.
    void place(glm::vec3 at, glm::vec3 direction, double fraction);
    // Collision layer and mask of the physics body.
    void set_collision(engine::physics::LayerMask layer, engine::physics::LayerMask mask);
    // Where the collision capsule stands in the body's frame (the body view moves it to where
    // the person is seen); its feet stay on the body's ground.
    void set_shape_offset(glm::vec3 local);
    [[nodiscard]] glm::vec3 shape_offset() const { return shape_offset_; }
    [[nodiscard]] engine::physics::LayerMask collision_layer() const;

    // One physics tick and one frame, as the tree runs them (public for tests and benchmarks).
    void physics_tick(double delta);
    void frame(double delta);

    // --- DodgingPedestrian
    [[nodiscard]] glm::vec3 dodge_position() const override { return global_position(); }
    [[nodiscard]] float ground_speed() const override;
    [[nodiscard]] bool dodge_visible() const override { return tier_ != 2; }
    void dodge(const engine::Node3D& body, float clearance) override { dodge(body, static_cast<double>(clearance)); }

    // --- RideBorrowed: back from a ride, off its seat (at the car's door), arms at rest,
    // opaque, on the pedestrians' layer.
    void leave_ride(const std::optional<glm::vec3>& door) override;

    // --- FleeingPedestrian
    [[nodiscard]] engine::Node3D& flee_node() override { return *this; }
    [[nodiscard]] std::string_view current_animation() const override { return current_animation_; }
    void set_current_animation(std::string_view name) { current_animation_.assign(name); }

    // --- fields other areas read and write
    NpcBodyView* visual = nullptr;                 // the body view, or none
    engine::Node3D* model = nullptr;               // "Model", or none
    engine::Skeleton3D* skeleton = nullptr;
    engine::anim::AnimationPlayer* anim_player = nullptr;
    bool animations_loaded = false;
    engine::Rng rng;                               // seeded by the creator before entering
    float gravity = 9.8f;                          // m/s², the world's default
    PedestrianProfile profile;                     // empty until `configure`
    std::string behaviour = "marche";
    std::vector<std::pair<std::string, engine::Node3D*>> props;  // prop name to its node
    NpcArmPose* arm_pose = nullptr;
    NpcRoute route;
    NpcEscape escape;
    double lane = 0.0;                             // m left of travel from the sidewalk line
    double stroll_speed = STROLL_SPEED;            // m/s on sidewalks
    double body_scale = 1.0;
    bool on_route = false;                         // placed by a state or an owner: no gravity
    engine::ObjectRef<NPCBase> partner;
    glm::vec3 group_center{std::numeric_limits<float>::infinity()};
    bool seated = false;
    NpcAvoidanceAgent* avoidance = nullptr;        // the crowd-avoidance agent, or none
    glm::vec3 impact_velocity{0.0f};               // m/s, the throw of `kill`
    engine::anim::AnimationPlayer* dog_player = nullptr;
    // The last accepted blow: who gave it, its direction (attacker toward body) and power.
    engine::ObjectRef<engine::Node3D> attacker;
    glm::vec3 hit_dir{0.0f};
    double hit_power = 0.0;
    int hit_count = 0;                             // blows since it last got up or left a fight
    bool brave = false;                            // fights back after a stagger
    bool brave_drawn = false;                      // `brave` has been decided (at the first blow)

    // The prop of that name, or nullptr.
    [[nodiscard]] engine::Node3D* prop(std::string_view name) const;
    // The arm mode chosen again from its props, seat, weather and state (talking with `talking`).
    void refresh_arm_mode(bool talking = false);
    bool waving_ = false;

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override { physics_tick(delta); }
    void _process(double delta) override { frame(delta); }
    void _global_transform_changed() override;

private:
    void set_up_model();
    void build_state_machine();
    [[nodiscard]] bool drowning_step(double delta);
    void check_tier();
    void check_umbrella();
    void set_tier(int tier);
    void step_far_animation(double delta);
    [[nodiscard]] glm::vec3 shape_world_offset() const;
    void step_aside(glm::vec3 shift, double duration);
    void freeze_seated();

    NpcSceneSettings settings_;
    std::string scene_file_;
    std::shared_ptr<engine::assets::ModelScene> model_source_;
    std::unique_ptr<NPCStateMachine> state_machine_;
    std::unique_ptr<engine::physics::CharacterBody> body_;
    engine::physics::PhysicsWorld* world_ = nullptr;  // the world the body lives in
    glm::vec3 velocity_{0.0f};
    glm::vec3 target_{0.0f};
    std::string wait_reason_;
    std::string current_animation_;
    bool pinned_ = false;
    int tier_ = 0;
    double check_timer_ = 0.0;
    double far_acc_ = 0.0;
    bool rain_ = false;
    bool down_ = false;
    glm::vec3 dodge_{0.0f};
    double dodge_left_ = 0.0;
    bool evading_ = false;
    bool in_water_ = false;
    double water_time_ = 0.0;        // s in water this time
    bool placing_ = false;           // the node follows the physics body: no push back
    bool model_set_up_ = false;
    glm::vec3 shape_offset_{0.0f};   // the capsule in the body's frame
};

}  // namespace game
