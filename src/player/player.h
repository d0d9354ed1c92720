#pragma once
// Player: the player's body, node "Player" of the main scene and the one member of the group
// "player". A kinematic capsule on collision layer 1 that collides with the world and the
// pedestrians (FOOT_MASK), moved by its movement states (PlayerStateMachine), with its camera
// on a spring arm under "CameraPivot", its imported character "CharacterModel" and the clip
// library "mixamo", its footsteps and its companions (CarTheft, VehicleEntry, PlayerMelee).
// Each input event, physics tick and frame runs its steps in a fixed order (player.cpp).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/animation_call_target.h"
#include "engine/input/input_event.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"
#include "src/essais/contracts/animated_character.h"
#include "src/player/contracts/player_character.h"
#include "src/player/player_clips.h"
#include "src/player/player_tuning.h"
#include "src/player/swim_records.h"
#include "src/player/vehicle_rider.h"
#include "src/player/wall_camera.h"

namespace engine {
class Camera3D;
class Skeleton3D;
class SpringArm3D;
namespace anim {
class AnimationPlayer;
}
namespace physics {
class CharacterBody;
class PhysicsWorld;
}  // namespace physics
}  // namespace engine

namespace game {

class CarTheft;
class FootstepAudio;
class PlayerAnimator;
class PlayerLadder;
class PlayerMelee;
class PlayerPose;
class PlayerStateMachine;
class RidableVehicle;
class VehicleBase;
class VehicleEntry;

class Player : public engine::Node3D,
               public PlayerCharacter,
               public AnimatedCharacter,
               public engine::anim::AnimationCallTarget {
public:
    static constexpr engine::physics::LayerMask FOOT_LAYER = 1;       // the world layer
    static constexpr engine::physics::LayerMask FOOT_MASK = 1 | 4;    // the world and the pedestrians
    static constexpr float HARD_LANDING = 11.0f;   // m/s of fall from which a landing is hard
    static constexpr float LAND_LOCK = 0.35f;      // s of slowed ground speed after a hard landing
    static constexpr float LAND_DIP = 0.02f;       // m of landing dip per m/s of fall
    static constexpr float LAND_DIP_MAX = 0.3f;    // m
    static constexpr int COLLISION_WAIT = 2;       // physics ticks without collisions after an exit
    static constexpr float EXIT_LIFT = 0.05f;      // m above any exit point
    static constexpr float VAULT_MIN = 0.35f;      // m, lowest top vaulted onto
    static constexpr float VAULT_MAX = 1.2f;       // m, highest top vaulted onto
    static constexpr float VAULT_REACH = 0.9f;     // m, how far ahead a wall is looked for
    static constexpr float PIVOT_HEIGHT = 1.5f;    // m, the camera pivot above the feet
    static constexpr float ARM_LENGTH = 5.0f;      // m, the camera arm on foot
    static constexpr float ARM_PITCH = -0.2618f;   // rad, the arm's own downward tilt (-15°)
    static constexpr double STAND_LIFT = 0.02;     // m, above the ground where the body is stood
    static constexpr float SETTLE_SPEED = 1.0f;    // m/s down, for SETTLE_TIME, that sets a stood body on the ground
    static constexpr float SETTLE_TIME = 0.1f;     // s

    explicit Player(PlayerTuning tuning = {}, PlayerBodyShape shape = {});
    ~Player() override;

    // --- PlayerCharacter
    [[nodiscard]] glm::dvec3 world_origin() const override { return glm::dvec3(global_position()); }
    [[nodiscard]] std::string_view state_name() const override { return get_current_state(); }
    [[nodiscard]] glm::dvec3 world_velocity() const override { return glm::dvec3(velocity_); }
    [[nodiscard]] double world_yaw() const override { return global_transform().yaw(); }
    [[nodiscard]] bool is_driving() const override { return current_vehicle_node_.alive(); }
    [[nodiscard]] engine::Node3D* current_vehicle() const override { return current_vehicle_node_.get(); }
    [[nodiscard]] engine::Node3D* riding_tram() const override;
    [[nodiscard]] engine::physics::BodyHandle body_handle() const override;
    void exit_vehicle() override;
    void leave_tram() override;
    void enter_vehicle(engine::Node3D& vehicle) override;
    void place_at(glm::dvec3 position, double yaw) override;
    void reset_for_scenario(const std::optional<engine::Transform3D>& at) override;
    // Stands the body on the ground with its feet at `feet`, in "Idle", and poses the character
    // at once: the start of the game places it so while the loading screen holds the body still,
    // so that the first frame shown has it standing, not hanging in its rest pose.
    void stand_at(glm::dvec3 feet, double yaw);
    // Where the player stands on leaving `vehicle`: the free spot nearest its exit point.
    [[nodiscard]] glm::vec3 vehicle_exit_point(const engine::Node3D& vehicle) const;

    // --- the model and its clips: set before the body enters the scene
    // The character to show as "CharacterModel" and where its clip files come from; without
    // them the body looks for a "CharacterModel" child of its own.
    void set_model_source(PlayerModelSource source) { model_source_ = std::move(source); }
    // The files are being read: the character is set up when model_files_ready comes.
    void await_model_files() { awaiting_files_ = true; }
    // The files read: sets the character up now (once), and asks for the current state's clip.
    void model_files_ready(PlayerModelSource source);

    // --- the three entry points, in the order of player.cpp
    void handle_input(const engine::input::InputEvent& event);
    void physics_tick(double delta);
    void frame_update(double delta);

    // --- movement
    [[nodiscard]] PlayerStateMachine* state_machine() const { return state_machine_.get(); }
    [[nodiscard]] const std::string& get_current_state() const;
    void change_state(std::string_view name);
    [[nodiscard]] bool is_dodging() const;
    bool try_dodge();
    bool try_vault();
    // Touch-down of Jump and Fall: landing sound, dip, hard-landing lock.
    void land();
    [[nodiscard]] glm::vec3 velocity() const { return velocity_; }
    void set_velocity(glm::vec3 v) { velocity_ = v; }
    [[nodiscard]] bool is_on_floor() const;
    // Moves by the velocity with sliding (the velocity keeps what was not stopped).
    void move_and_slide(double delta);
    // The move actions as a vector: x right, y back ("move_forward" is negative y).
    [[nodiscard]] static glm::vec2 move_input();
    // The body's rotation applied to (input x, 0, input y), flat, normalised (zero for none).
    [[nodiscard]] glm::vec3 move_direction(glm::vec2 input) const;
    // The body's facing (-z) and right (+x) axes, flat.
    [[nodiscard]] glm::vec3 forward() const;
    [[nodiscard]] glm::vec3 right() const;
    // Turns the body about the vertical (rad, positive to the left).
    void turn(float radians);
    [[nodiscard]] engine::physics::CharacterBody* body() const { return body_.get(); }
    [[nodiscard]] engine::physics::PhysicsWorld* physics_world() const;
    [[nodiscard]] float fall_speed() const { return fall_speed_; }

    // --- water
    [[nodiscard]] bool is_in_water() const;
    [[nodiscard]] double get_water_level() const;
    void reset_model_pose();
    // The collision mask of the body (scripted paths in and out of the water pass through walls).
    void set_body_mask(engine::physics::LayerMask mask);

    // --- animation
    void play_animation(std::string_view name, bool force_restart = false, double blend = -1.0);
    [[nodiscard]] std::vector<std::string> playing_animations() const;
    [[nodiscard]] bool _on_foot() const;
    void _on_foot_contact(int foot);
    void animation_call(std::string_view method, const nlohmann::ordered_json& args) override;

    // --- collisions
    void set_collisions(engine::physics::LayerMask layer, engine::physics::LayerMask mask);
    void _defer_collision();
    void cancel_deferred_collision() { collision_wait_ = 0; }
    [[nodiscard]] int collision_wait() const { return collision_wait_; }

    // --- sounds
    void play_footstep_sound();
    void play_jump_sound() {}  // "AudioJump" has no sound in the demo data
    void play_land_sound();
    [[nodiscard]] std::string_view ground_surface() const;

    // --- rides and boarding (player_ride.cpp)
    [[nodiscard]] bool boarding() const { return boarding_ride_; }
    // The door walked to while boarding.
    [[nodiscard]] const BoardingPlan& boarding_plan() const { return boarding_plan_; }
    // Aboard a ride and not stepping in or out.
    [[nodiscard]] bool is_aboard() const override;
    [[nodiscard]] RidableVehicle* ride() const;
    [[nodiscard]] VehicleRider* rider() const { return rider_.get(); }
    // Finds a ride stopped nearby and walks to its nearest door (or is placed aboard at once
    // when it has no doors); false when there is none.
    bool try_board();
    void _cancel_boarding();
    // Placed aboard at once, without the walk to a door.
    void board_tram(RidableVehicle& ride);
    // Sits at once on the seat nearest the ride's seat offset.
    bool take_seat();
    // The interact key aboard: stand up, walk to a door, sit, or leave a fixed seat.
    bool ride_interact();
    void _follow_tram();
    // Ground height (m) under a world point, ignoring the ride's sections; NaN for none.
    [[nodiscard]] double ground_probe(glm::vec3 point) const;

    // --- children
    [[nodiscard]] engine::Node3D* camera_pivot() const { return camera_pivot_; }
    [[nodiscard]] engine::SpringArm3D* spring_arm() const { return spring_arm_; }
    [[nodiscard]] engine::Camera3D* camera() const { return camera_; }
    [[nodiscard]] engine::Node3D* character_model() const { return model_.get(); }
    [[nodiscard]] engine::Skeleton3D* skeleton() const override;
    [[nodiscard]] engine::anim::AnimationPlayer* anim_player() const override;
    [[nodiscard]] std::optional<std::vector<std::string>> playing_clips() const override { return playing_animations(); }
    [[nodiscard]] FootstepAudio* footstep_audio() const { return footstep_audio_; }
    [[nodiscard]] CarTheft* theft() const { return theft_; }
    [[nodiscard]] VehicleEntry* entry() const { return entry_; }
    [[nodiscard]] PlayerMelee* melee() const { return melee_; }
    // The on-foot blend tree and body drive; null without a skeleton and its clips.
    [[nodiscard]] PlayerAnimator* animator() const { return animator_; }
    // The procedural pose layer; nullptr without a skeleton and clips.
    [[nodiscard]] PlayerPose* pose() const;
    [[nodiscard]] float camera_pitch() const { return pitch_; }
    [[nodiscard]] float _tram_look_yaw() const;  // rad, the rider's view (0 when not aboard)
    void set_tram_look_yaw(float yaw);
    [[nodiscard]] PlayerLadder* ladder() const { return ladder_; }
    // rad, the camera pivot's rotation about x (positive lowers the camera) and about the vertical.
    void set_camera_pitch(float pitch);
    [[nodiscard]] float camera_yaw() const { return camera_yaw_; }
    void set_camera_yaw(float yaw);

    // --- fields the states, the awareness and the body drive read and write
    PlayerTuning tuning;
    float gravity = 9.8f;                   // m/s², the platform's default gravity
    bool footsteps_from_animation = false;  // the gait clips carry foot-contact calls
    bool animations_loaded = false;
    std::string current_anim;               // full name of the clip last asked for
    float land_lock = 0.0f;                 // s of slowed ground speed left
    float _dip_amount = 0.0f;               // m, depth of the current landing dip
    float _dip_time = 0.0f;                 // s, its age
    glm::vec2 lean_bias{0.0f};              // added to the procedural lean (forward, side)
    float dip_bias = 0.0f;                  // m, added to the hip dip
    float exertion = 0.0f;                  // 0..1, breathing effort
    glm::vec3 dodge_dir{0.0f};              // unit, flat
    float dodge_cooldown = 0.0f;            // s until the next dodge
    glm::vec3 vault_from{0.0f};             // m, world
    glm::vec3 vault_to{0.0f};
    glm::vec3 vault_edge{0.0f};
    glm::vec3 threat_from{0.0f};            // m, where the last threatening vehicle was
    float threat = 0.0f;                    // s of threat left
    int brush_side = 0;                     // +1 a pedestrian on the right, -1 on the left
    float _aware_timer = 0.0f;              // s to the next look around
    float model_pitch = 0.0f;               // rad, swimming
    float model_roll = 0.0f;                // rad
    float model_lift = 0.0f;                // m
    SwimPoses swim_poses;                   // measured on the swim clips when they load
    SwimExitPlan swim_exit_plan;            // handed from "Swimming" to "SwimExit"
    float jump_buffer_timer = 0.0f;         // s of the pending jump press (counts when > 0)
    float walk_hold_timer = 0.0f;           // s of movement held without "sprint"
    float footstep_timer = 0.0f;            // s to the next timed footstep

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override { frame_update(delta); }
    void _physics_process(double delta) override { physics_tick(delta); }
    void _global_transform_changed() override;

private:
    void build_children();
    void set_up_character();
    void build_state_machine();
    // Runs the clips and the pose pass once now, also while the body does not process.
    void pose_now();
    void look(const engine::input::InputEvent& event);
    void toggle_fly();
    [[nodiscard]] bool interact_pressed(const engine::input::InputEvent& event) const;
    // Seated: the vehicle's place 1 m up, facing its way.
    void follow_vehicle(const engine::Node3D& vehicle);
    // The rig of the walk: arm, pitch and pivot as on foot, the driving camera gone.
    // `left_car`: the car the player has just left, kept out of the camera arm's way a while.
    void restore_foot_camera(VehicleBase* left_car = nullptr);
    void sync_from_body();
    void root_motion_reset();
    void boarding_tick(double delta);
    void step_into_ride();
    void enter_cabin(RidableVehicle& ride);
    void ride_frame(double delta);
    [[nodiscard]] std::string_view ride_clip() const;
    void finish_alighting();
    void zero_pivot_rotation();
    void apply_pivot();

    PlayerBodyShape shape_;
    PlayerModelSource model_source_;
    std::unique_ptr<engine::physics::CharacterBody> body_;
    std::unique_ptr<PlayerStateMachine> state_machine_;
    PlayerClipSetup clips_;
    glm::vec3 velocity_{0.0f};
    float fall_speed_ = 0.0f;
    int collision_wait_ = 0;
    double last_step_time_ = -1.0;    // s, monotonic clock of the last contact footstep
    float pitch_ = 0.0f;              // rad, the camera pivot's x rotation
    float camera_yaw_ = 0.0f;         // rad, the camera pivot's yaw
    int input_handler_ = 0;
    bool placing_ = false;            // the body itself moves the node: no push back
    bool character_set_up_ = false;
    bool awaiting_files_ = false;
    engine::ObjectRef<engine::Node3D> current_vehicle_node_;
    engine::ObjectRef<RidableVehicle> riding_;
    std::unique_ptr<VehicleRider> rider_;
    BoardingPlan boarding_plan_;
    engine::ObjectRef<RidableVehicle> boarding_target_;
    double boarding_time_ = 0.0;      // s since the walk to the door began
    engine::ObjectRef<engine::Node3D> model_;
    engine::ObjectRef<PlayerPose> pose_;
    bool boarding_ride_ = false;
    // Children: they live as long as the body.
    engine::Node3D* camera_pivot_ = nullptr;
    WallCamera wall_camera_;
    engine::SpringArm3D* spring_arm_ = nullptr;
    engine::Camera3D* camera_ = nullptr;
    FootstepAudio* footstep_audio_ = nullptr;
    CarTheft* theft_ = nullptr;
    VehicleEntry* entry_ = nullptr;
    PlayerMelee* melee_ = nullptr;
    PlayerAnimator* animator_ = nullptr;
    PlayerLadder* ladder_ = nullptr;
};

}  // namespace game
