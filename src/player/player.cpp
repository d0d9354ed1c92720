/*
 * Runs the player's character: builds the camera rig and helper nodes, gives it a physics body
 * while it is in the tree, and sets up its model. Input events turn the view and reach the
 * movement state, physics_tick lets that state move the body, and frame_update poses the model and
 * the camera. Thefts, car entries, boarding, driving and riding cut these paths short, so the
 * order of the early returns matters. Node and body share one position: move_and_slide brings it
 * from the body, _global_transform_changed sends it there, and placing_ marks the moves that must
 * not be sent.
 */
#include "src/player/player.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_player.h"
#include "engine/anim/animation_tree.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/clock.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/spring_arm3d.h"
#include "engine/scene3d/world3d.h"
#include "engine/ui/ui_input.h"
#include "src/audio/footstep_audio.h"
#include "src/audio/ground_surface.h"
#include "src/player/alight_camera.h"
#include "src/player/boat_passenger.h"
#include "src/tram/ride_display.h"
#include "src/player/cabin_camera.h"
#include "src/player/car_theft.h"
#include "src/player/exit_finder.h"
#include "src/player/player_animator.h"
#include "src/player/player_awareness.h"
#include "src/player/player_interaction.h"
#include "src/player/player_ladder.h"
#include "src/player/player_pose.h"
#include "src/player/player_state_machine.h"
#include "src/player/player_states.h"
#include "src/player/swim_motion.h"
#include "src/player/vehicle_entry.h"
#include "src/player/wall_camera.h"
#include "src/police/contracts/player_melee.h"
#include "src/services/default_actions.h"
#include "src/services/look_motion.h"
#include "src/services/settings_manager.h"
#include "src/systems/water_zones.h"
#include "src/tram/ridable_vehicle.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "src/vehicles/drive_camera.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;

glm::mat3 rotation_x(float a) { return WallCamera::pitch_basis(a); }

}  // namespace

Player::Player(PlayerTuning t, PlayerBodyShape shape) : Node3D(NODE_NAME), tuning(t), shape_(shape) {
    add_to_group(GROUP);
    register_as(NODE_NAME);
    gravity = -engine::physics::WorldSettings{}.gravity.y;
    build_children();
}

Player::~Player() = default;

// The rig is pivot, arm, camera: looking up or down turns the pivot, the arm tests against
// FOOT_LAYER, and the camera starts at its far end. The pointers kept here are to children, so
// they hold only as long as the children do.
void Player::build_children() {
    camera_pivot_ = emplace_child<engine::Node3D>("CameraPivot");
    camera_pivot_->set_position({0.0f, PIVOT_HEIGHT, 0.0f});
    engine::SpringArmSettings arm;
    arm.length = ARM_LENGTH;
    arm.mask = FOOT_LAYER;
    spring_arm_ = camera_pivot_->emplace_child<engine::SpringArm3D>("SpringArm3D", arm);
    spring_arm_->set_transform({rotation_x(ARM_PITCH), glm::vec3(0.0f)});
    camera_ = spring_arm_->emplace_child<engine::Camera3D>("Camera3D");
    camera_->set_position({0.0f, 0.0f, ARM_LENGTH});
    footstep_audio_ = emplace_child<FootstepAudio>();
    theft_ = emplace_child<CarTheft>();
    entry_ = emplace_child<VehicleEntry>();
    melee_ = emplace_child<PlayerMelee>();
    emplace_child<BoatPassenger>();
    emplace_child<RideDisplay>();
    ladder_ = emplace_child<PlayerLadder>();
}

// --- lifecycle

void Player::_enter_tree() {
    Node3D::_enter_tree();
    // 1. The body on layer 1 colliding with the world and the pedestrians; the pointer captured.
    if (engine::physics::PhysicsWorld* world = physics_world(); world && !body_) {
        engine::physics::CharacterSettings cs;
        cs.radius = shape_.radius;
        cs.height = shape_.height;
        cs.position = global_position();
        cs.floor_max_angle = shape_.floor_max_angle;
        cs.floor_snap_length = shape_.floor_snap;
        cs.layer = FOOT_LAYER;
        cs.mask = FOOT_MASK;
        cs.user_data = instance_id();
        body_ = std::make_unique<engine::physics::CharacterBody>(*world, cs);
        // After leaving and entering the tree again the old body's handle would still be listed,
        // so the list is emptied before the new one goes in.
        spring_arm_->clear_excluded_bodies();
        spring_arm_->add_excluded_body(body_->handle());
    }
    engine::input::Input::set_mouse_mode(engine::input::MouseMode::captured);
    // Last in the input's order: what a menu or a focused control handled never reaches it.
    input_handler_ = engine::ui::UiInput::add_unhandled_handler([this](const engine::input::InputEvent& e) {
        if (can_process()) handle_input(e);
        return false;
    });
    // 4. The character, its clips (2: the footsteps exist from construction).
    if (!character_set_up_ && !awaiting_files_) set_up_character();
    // 5. The movement states, starting in "Fall".
    build_state_machine();
}

void Player::_ready() {
    set_process(true);
    set_physics_process(true);
    if (camera_) camera_->make_current();
}

// The input handler goes first because it holds this. The state machine is cleaned up while the
// body still exists, as a state's exit may set the body's mask. Entering the tree again builds
// both anew, while the character stays set up.
void Player::_exit_tree() {
    engine::ui::UiInput::remove_handler(input_handler_);
    input_handler_ = 0;
    if (state_machine_) state_machine_->cleanup();
    state_machine_.reset();
    body_.reset();
    Node3D::_exit_tree();
}

// Runs once: the flag is set before anything can fail, so a missing model is not looked for again
// on each entry into the tree. The model may come from the source or already be a child named
// CharacterModel.
void Player::set_up_character() {
    character_set_up_ = true;
    if (model_source_.character) {
        if (std::unique_ptr<engine::Node3D> model = model_source_.character()) {
            model->set_name("CharacterModel");
            add_child(std::move(model));
        }
    }
    auto* model = dynamic_cast<engine::Node3D*>(find_child("CharacterModel"));
    if (!model) {
        engine::log::warning_line("CharacterModel not found - player model won't be visible");
        return;
    }
    model_ = model;
    clips_ = PlayerClips::set_up(*model, model_source_);
    animations_loaded = clips_.animations_loaded;
    if (engine::Skeleton3D* sk = clips_.skeleton.get(); sk && animations_loaded) {
        pose_ = engine::ObjectRef<PlayerPose>(sk->emplace_child<PlayerPose>(this));
    }
    footsteps_from_animation = clips_.footsteps_from_animation;
    if (clips_.skeleton && animations_loaded) {
        auto animator = std::make_unique<PlayerAnimator>();
        if (animator->setup(*this)) animator_ = add(std::move(animator));
    }
    // Forgotten so that the next play_animation is not skipped as a repeat.
    current_anim.clear();
    if (animations_loaded && clips_.skeleton) swim_poses = SwimMotion::measure_poses(*this);
}

// While awaiting_files_ is set, _enter_tree leaves the character alone and it is built here
// instead. If it has been set up already, a source that comes late is dropped.
void Player::model_files_ready(PlayerModelSource source) {
    awaiting_files_ = false;
    if (character_set_up_) return;
    model_source_ = std::move(source);
    set_up_character();
    // The state entered before the clips came asks again for its clip.
    const std::string& state = get_current_state();
    if (state == "Walk") {
        play_animation("walk");
    } else if (state == "Run") {
        play_animation("run");
    } else if (state == "Jump" || state == "Fall") {
        play_animation("jump");
    } else if (!state.empty() && state != "Fly") {
        play_animation("idle");
    }
    // While the loading screen holds the body still nothing processes it: without this the
    // character would show its rest pose until the game starts.
    pose_now();
}

// Advancing by zero seconds writes the current frame of the tree or clip into the skeleton without
// moving time on. The root is reset after that, since the clip may just have written it, and the
// pose pass comes last to work on the result.
void Player::pose_now() {
    engine::Skeleton3D* sk = clips_.skeleton.get();
    if (!sk || !animations_loaded) return;
    if (animator_ && animator_->engaged()) {
        if (engine::anim::AnimationTree* tree = animator_->tree_node()) tree->advance(0.0);
    } else if (engine::anim::AnimationPlayer* p = anim_player(); p && p->is_playing()) {
        p->advance(0.0);
    }
    root_motion_reset();
    sk->run_pose_pass(0.0);
}

void Player::stand_at(glm::dvec3 feet, double yaw) {
    // Placed a little high and then pushed down, so that the slide meets the floor from above
    // instead of starting at it.
    place_at(feet + glm::dvec3(0.0, STAND_LIFT, 0.0), yaw);
    // Set down on the ground now, so that the first tick finds the body standing rather than
    // falling (a fall would show the air pose for as long as the landing takes).
    velocity_ = glm::vec3(0.0f, -SETTLE_SPEED, 0.0f);
    move_and_slide(SETTLE_TIME);
    velocity_ = glm::vec3(0.0f);
    if (body_) body_->set_velocity(velocity_);
    // A fall speed left from before the placement would otherwise be taken for this landing's.
    fall_speed_ = 0.0f;
    change_state("Idle");
    play_animation("idle");
    if (animator_) animator_->settle();
    pose_now();
}

void Player::build_state_machine() {
    state_machine_ = std::make_unique<PlayerStateMachine>(*this);
    add_player_states(*this, *state_machine_);
    state_machine_->start("Fall");
}

engine::physics::PhysicsWorld* Player::physics_world() const { return engine::World3D::current().physics; }

// --- one input event

void Player::handle_input(const engine::input::InputEvent& event) {
    using engine::input::Input;
    // 1, 2. A theft or the scripted phases of a car entry take every key.
    if (theft_ && theft_->active()) return;
    // A scripted entry takes the event whole, mouse motion included, so this test has to stay
    // ahead of look.
    if (entry_ && entry_->scripted()) return;
    const engine::input::InputMap& map = Input::map();
    look(event);
    // 4. The fly key, in test mode or to end a flight.
    const bool f_key = event.kind == engine::input::EventKind::key && event.pressed && !event.echo &&
                       (event.keycode == 'f' || event.keycode == 'F' || event.physical == letter_position('f'));
    if (f_key) toggle_fly();
    // 5. The interact key; "vehicle_exit" does the same while driving.
    if (interact_pressed(event)) PlayerInteraction::dispatch(*this);
    // 6. Dodge.
    if (map.has_action("dodge") && map.event_is_action_pressed(event, "dodge")) (void)try_dodge();
    // 7. Jump: pending in every situation.
    if (map.event_is_action_pressed(event, "jump")) jump_buffer_timer = tuning.jump_buffer_time;
    // 8. The current state.
    if (state_machine_) state_machine_->handle_input(event);
}

// Sideways motion turns the whole body on foot, so that walking forward follows the view, but only
// the rider's gaze aboard. Up and down motion changes the pivot's pitch alone. With sens at 0.002,
// 100 units to the right turn the player by -0.2 rad, clockwise from above.
void Player::look(const engine::input::InputEvent& event) {
    if (!LookMotion::turns_camera(event)) return;
    const SettingsManager* settings = SettingsManager::instance();
    const float sens = tuning.mouse_sensitivity * static_cast<float>(settings ? settings->mouse_scale : 1.0);
    const float sign = settings && settings->invert_y ? -1.0f : 1.0f;
    if (rider_) {
        rider_->set_look_yaw(rider_->look_yaw() - event.relative.x * sens);
    } else {
        turn(-event.relative.x * sens);
    }
    const bool flying = get_current_state() == "Fly";
    // The pitch ends at 45 degrees up, or about 84 in flight, short of straight up. Downward it
    // ends at 60 degrees, or about 69 when standing aboard.
    const float highest = flying ? PI / 2.0f - 0.1f : PI / 4.0f;
    // Standing aboard a ride looks further down.
    const bool standing_aboard = riding_.alive() && rider_ && rider_->phase() != VehicleRider::Phase::SEATED;
    const float lowest = standing_aboard ? -PI / 2.6f : -PI / 3.0f;
    pitch_ = std::clamp(pitch_ - event.relative.y * sens * sign, lowest, highest);
    apply_pivot();
}

// The value is taken as given; the limits in look apply again at the next mouse motion.
void Player::set_camera_pitch(float pitch) {
    pitch_ = pitch;
    apply_pivot();
}

void Player::set_camera_yaw(float yaw) {
    camera_yaw_ = yaw;
    apply_pivot();
}

void Player::apply_pivot() {
    if (camera_pivot_) {
        // Yaw on the left, pitch on the right: the pitch turns about the axis the yaw has already
        // swung, which keeps the horizon level.
        camera_pivot_->set_transform({engine::Transform3D::yaw_basis(camera_yaw_) * rotation_x(pitch_), camera_pivot_->position()});
    }
}

// vehicle_exit counts only while driving, so its key does not interact on foot. has_action comes
// first because either action may be absent from the map.
bool Player::interact_pressed(const engine::input::InputEvent& event) const {
    const engine::input::InputMap& map = engine::input::Input::map();
    if (map.has_action("interact") && map.event_is_action_pressed(event, "interact")) return true;
    return is_driving() && map.has_action("vehicle_exit") && map.event_is_action_pressed(event, "vehicle_exit");
}

// Starting a flight needs test mode but ending one does not, so switching the mode off in the air
// still leaves a way down.
void Player::toggle_fly() {
    const SettingsManager* settings = SettingsManager::instance();
    const bool flying = get_current_state() == "Fly";
    if (!flying && !(settings && settings->test_mode)) return;
    if (is_driving() || riding_.alive() || boarding_ride_) return;
    change_state(flying ? "Fall" : "Fly");
}

// --- one physics tick

void Player::physics_tick(double delta) {
    // Driving and riding switch the tick off altogether.
    if (is_driving() || riding_.alive()) return;
    // 1. Collision deferral: the body waits, then collides again.
    if (collision_wait_ > 0) {
        // The wait takes whole ticks, timers and state included. With 3 left, three ticks are
        // skipped, the third turns the collisions back on, and the player can move again on the
        // fourth.
        if (--collision_wait_ == 0) set_collisions(FOOT_LAYER, FOOT_MASK);
        return;
    }
    // 2. A theft moves the body itself.
    if (theft_ && theft_->active()) return;
    // 3. The timers.
    jump_buffer_timer -= static_cast<float>(delta);
    // Both timers stand still during a theft or a collision wait, as the returns above come first.
    dodge_cooldown = std::max(0.0f, dodge_cooldown - static_cast<float>(delta));
    // 4, 5. The car entry, the walk to a ride door.
    if (entry_ && entry_->active()) return;
    if (boarding_ride_) return boarding_tick(delta);
    // 6. The current state; without a physics world there is nothing to move in.
    if (state_machine_ && body_) state_machine_->physics_update(delta);
    // 7. The fall speed a landing in the next tick reads.
    fall_speed_ = is_on_floor() ? 0.0f : std::max(0.0f, -velocity_.y);
}

// --- one frame

void Player::frame_update(double delta) {
    const float dt = static_cast<float>(delta);
    if (riding_.alive() || rider_) {
        // Aboard, the lean of the wall camera is taken off again, so that it does not carry over
        // into the ride.
        if (spring_arm_) wall_camera_.reset(*spring_arm_, ARM_PITCH);
        return ride_frame(delta);
    }
    // On the way to a ride door boarding_tick has charge of the body; here only the animation
    // runs, so that the movement state does not act at the same time.
    if (boarding_ride_) {
        if (animator_) animator_->drive(delta);
        root_motion_reset();
        land_lock = std::max(0.0f, land_lock - dt);
        return;
    }
    if (engine::Node3D* vehicle = current_vehicle_node_.get()) {
        follow_vehicle(*vehicle);
        return;
    }
    if (theft_ && theft_->active()) return;
    if (state_machine_) state_machine_->update(delta);
    // Backed against a wall, the camera arm leans up over the player rather than ending at his head.
    if (engine::physics::PhysicsWorld* world = physics_world(); world && body_ && camera_pivot_ && spring_arm_ && _on_foot()) {
        wall_camera_.update(*world, *camera_pivot_, *spring_arm_, ARM_PITCH, pitch_, body_->handle(), delta);
    }
    if (animator_ && _on_foot()) animator_->drive(delta);
    // The body drive's look around: threats and brushes.
    if (_on_foot()) PlayerAwareness::look_around(*this, delta);
    // Has to follow the animation, which may just have written the root bone.
    root_motion_reset();
    land_lock = std::max(0.0f, land_lock - dt);
}

void Player::root_motion_reset() {
    engine::Node3D* model = model_.get();
    if (!model) return;
    // Swimming tilts and lifts the model; on foot it stands as imported.
    model->set_transform(SwimMotion::model_transform(clips_.model_base, model_pitch, model_roll, model_lift));
    engine::Skeleton3D* sk = clips_.skeleton.get();
    if (!sk) return;
    sk->set_position(glm::vec3(0.0f));
    if (sk->has_bone(clips_.root_bone_idx)) {
        const glm::vec3 p = sk->bone_pose(clips_.root_bone_idx).position;
        // The body does the travelling, so the clip's own sideways and forward drift is removed,
        // or the model would leave its collider. The height stays, to keep the rise and fall of
        // the step: a root at (0.1, 0.9, -0.3) becomes (0, 0.9, 0).
        if (p.x != 0.0f || p.z != 0.0f) sk->set_bone_pose_position(clips_.root_bone_idx, {0.0f, p.y, 0.0f});
    }
}

// --- landing

void Player::land() {
    play_land_sound();
    // fall_speed_ comes from an earlier tick, because the slide that met the floor has already
    // taken the downward speed out of velocity_. The lower limit keeps a small dip even after a
    // short drop.
    _dip_amount = std::clamp(fall_speed_ * LAND_DIP, 0.04f, LAND_DIP_MAX);
    _dip_time = 0.0f;
    if (fall_speed_ >= HARD_LANDING) land_lock = LAND_LOCK;
    if (animator_) animator_->land(fall_speed_ >= HARD_LANDING ? 1.0 : 0.0);
}

// --- movement

const std::string& Player::get_current_state() const {
    // The static empty string gives callers a valid reference when no state machine exists, as
    // before _enter_tree and after _exit_tree.
    static const std::string none;
    return state_machine_ ? state_machine_->get_current_state_name() : none;
}

void Player::change_state(std::string_view name) {
    if (state_machine_) state_machine_->change_state(name);
}

bool Player::is_dodging() const { return get_current_state() == "Dodge"; }

bool Player::try_dodge() { return DodgeState::try_start(*this); }

bool Player::try_vault() { return VaultState::try_start(*this); }

bool Player::is_on_floor() const { return body_ && body_->is_on_floor(); }

void Player::move_and_slide(double delta) {
    // Without a physics world there is nothing to move in: the body stays where it is.
    if (!body_) return;
    // The body gets the wanted velocity and hands back what is left after sliding: running into a
    // wall loses the part that points into it.
    body_->set_velocity(velocity_);
    body_->move_and_slide(static_cast<float>(delta));
    velocity_ = body_->velocity();
    sync_from_body();
}

// placing_ tells _global_transform_changed that this move came from the body, so the position is
// not written back to it.
void Player::sync_from_body() {
    placing_ = true;
    set_global_position(body_->position());
    placing_ = false;
}

void Player::_global_transform_changed() {
    // Placed from outside (a teleport, a reset, the start): the body goes there too.
    if (!placing_ && body_) body_->set_position(global_position());
}

glm::vec2 Player::move_input() {
    return engine::input::Input::get_vector("move_left", "move_right", "move_forward", "move_back");
}

// Turns input in the body's axes into a level world direction. The result has length 1 or is zero,
// so a half push gives the same vector as a full one; the length test keeps zero input from
// dividing by zero. With no yaw, (0, -1) gives (0, 0, -1).
glm::vec3 Player::move_direction(glm::vec2 input) const {
    glm::vec3 d = global_transform().basis * glm::vec3(input.x, 0.0f, input.y);
    d.y = 0.0f;
    const float len = glm::length(d);
    return len > 1e-6f ? d / len : glm::vec3(0.0f);
}

glm::vec3 Player::forward() const { return move_direction({0.0f, -1.0f}); }

glm::vec3 Player::right() const { return move_direction({1.0f, 0.0f}); }

void Player::turn(float radians) {
    engine::Transform3D t = transform();
    t.basis = engine::Transform3D::yaw_basis(radians) * t.basis;
    placing_ = true;  // a turn does not move the body
    set_transform(t);
    placing_ = false;
}

// --- water

bool Player::is_in_water() const {
    const WaterZones* water = tree() ? WaterZones::find(*tree()) : nullptr;
    return water && water->map().is_in_water(glm::dvec3(global_position()));
}

// Without a tree or water zones this falls back to LOIRE_LEVEL, while is_in_water says no; a level
// alone does not mean there is water here.
double Player::get_water_level() const {
    const WaterZones* water = tree() ? WaterZones::find(*tree()) : nullptr;
    return water ? water->map().water_level_at(glm::dvec3(global_position())) : WaterMap::LOIRE_LEVEL;
}

// Only what the body runs into changes; its layer stays as it was. LadderState passes 0 for the
// climb and FOOT_MASK at its end.
void Player::set_body_mask(engine::physics::LayerMask mask) {
    if (body_) body_->set_mask(mask);
}

// The tilt and lift reach the model at the next root_motion_reset, not here.
void Player::reset_model_pose() {
    model_pitch = model_roll = model_lift = 0.0f;
    if (engine::anim::AnimationPlayer* p = anim_player()) p->set_speed_scale(1.0);
}

// --- animation

engine::Skeleton3D* Player::skeleton() const { return clips_.skeleton.get(); }

PlayerPose* Player::pose() const { return pose_.get(); }

engine::anim::AnimationPlayer* Player::anim_player() const { return clips_.anim_player.get(); }

// A blend below zero means the default, and on foot it also leaves the choice to the animation
// tree. A caller that gives a time gets the very clip it names, as LadderState does with 0.3 for
// idle.
void Player::play_animation(std::string_view name, bool force_restart, double blend) {
    engine::anim::AnimationPlayer* p = anim_player();
    if (!p || !animations_loaded) return;
    // On foot the tree picks the gait and the air pose itself.
    const bool tree_clip = std::find(PlayerClips::TREE_ANIMS.begin(), PlayerClips::TREE_ANIMS.end(), name) !=
                           PlayerClips::TREE_ANIMS.end();
    if (animator_ && tree_clip && blend < 0.0 && _on_foot()) {
        animator_->engage();
        return;
    }
    if (animator_) animator_->release();
    std::string full(PlayerClips::LIBRARY);
    full += '/';
    full += name;
    if (!p->has_animation(full)) return;
    // Asking again for the clip already set leaves it alone; force_restart goes past this and
    // rewinds it.
    if (full == current_anim && !force_restart) return;
    p->play(full, blend < 0.0 ? PlayerClips::DEFAULT_BLEND : blend);
    if (force_restart) p->seek(0.0);
    current_anim = std::move(full);
}

std::vector<std::string> Player::playing_animations() const {
    if (animator_ && animator_->engaged()) return animator_->playing();
    const engine::anim::AnimationPlayer* p = anim_player();
    if (!p || !p->is_playing()) return {};
    return {p->current_animation()};
}

// Tells whether the animation tree may drive the body: the state must be one of TREE_STATES, and
// no vehicle, ride or theft may have hold of the player.
bool Player::_on_foot() const {
    if (!state_machine_ || riding_.alive() || is_driving() || (theft_ && theft_->active())) return false;
    const std::string& s = state_machine_->get_current_state_name();
    return std::find(PlayerClips::TREE_STATES.begin(), PlayerClips::TREE_STATES.end(), s) != PlayerClips::TREE_STATES.end();
}

void Player::_on_foot_contact(int) {
    if (rider_) {
        // Aboard, the steps of the rider's own walk on the cabin floor.
        if (footstep_audio_ && rider_->moving() && !rider_->seating()) {
            footstep_audio_->play_step("concrete", rider_->running() ? "run" : "walk", 0.7f);
        }
        return;
    }
    if (is_driving() || !is_on_floor()) return;
    if (glm::length(glm::vec2(velocity_.x, velocity_.z)) < 0.5f) return;
    const double now = static_cast<double>(engine::os::Clock::now_usec()) * 1e-6;
    // Blended clips can each report the same footfall, so contacts less than 0.12 s after the last
    // heard step are dropped: after a step at 10.00 s, 10.08 is silent and 10.15 sounds. A
    // negative last time means no step yet.
    if (last_step_time_ >= 0.0 && now - last_step_time_ < 0.12) return;
    last_step_time_ = now;
    play_footstep_sound();
}

void Player::animation_call(std::string_view method, const nlohmann::ordered_json& args) {
    if (method == PlayerClips::CONTACT_METHOD) {
        // A call may carry no argument or one of another type, on which get would throw, so the
        // type is checked first.
        _on_foot_contact(!args.empty() && args[0].is_number_integer() ? args[0].get<int>() : 0);
    }
}

// --- collisions

void Player::set_collisions(engine::physics::LayerMask layer, engine::physics::LayerMask mask) {
    if (!body_) return;
    body_->set_layer(layer);
    body_->set_mask(mask);
}

// The body stays out of collision for COLLISION_WAIT ticks, counted down in physics_tick, so that
// it is not pushed by the car it was just set beside.
void Player::_defer_collision() {
    set_collisions(0, 0);
    collision_wait_ = COLLISION_WAIT;
}

// --- sounds

std::string_view Player::ground_surface() const {
    return tree() ? GroundSurface::at(*tree(), global_position()) : GroundSurface::ASPHALT;
}

void Player::play_footstep_sound() {
    if (footstep_audio_) footstep_audio_->play_step(ground_surface(), get_current_state() == "Run" ? "run" : "walk", 1.0f);
}

void Player::play_land_sound() {
    // The strength follows the fall: 4 m/s gives 0.5, 12 m/s and above give 1.5, and a small step
    // still gives 0.3.
    if (footstep_audio_) footstep_audio_->play_step(ground_surface(), "land", std::clamp(fall_speed_ / 8.0f, 0.3f, 1.5f));
}

// --- vehicles and rides

glm::vec3 Player::vehicle_exit_point(const engine::Node3D& vehicle) const {
    const auto* car = dynamic_cast<const DrivableCar*>(&vehicle);
    const glm::vec3 preferred = car ? car->get_exit_position() : vehicle.global_position();
    return ExitFinder::find(&vehicle, preferred).position;
}

// Undoes enter_vehicle, and does nothing when no vehicle is held. The exit point is found first,
// then the driver is cleared, and then physics, model and pose come back. The local pointer is
// still needed after current_vehicle_node_ is reset, as the camera has to keep clear of that car.
void Player::exit_vehicle() {
    engine::Node3D* vehicle = current_vehicle_node_.get();
    if (!vehicle) return;
    const glm::vec3 exit = vehicle_exit_point(*vehicle);
    if (auto* car = dynamic_cast<DrivableCar*>(vehicle)) car->set_driver(nullptr);
    set_physics_process(true);
    if (engine::Node3D* model = model_.get()) model->set_visible(true);
    // The bones still hold their last pose, and clearing current_anim lets the next clip start
    // even if it has the same name.
    if (engine::Skeleton3D* sk = skeleton()) sk->reset_bone_poses();
    current_anim.clear();
    // Upright at the exit point, keeping the yaw.
    place_at(glm::dvec3(exit + glm::vec3(0.0f, EXIT_LIFT, 0.0f)), global_transform().yaw());
    _defer_collision();
    current_vehicle_node_.reset();
    change_state("Fall");
    restore_foot_camera(dynamic_cast<VehicleBase*>(vehicle));
}

void Player::restore_foot_camera(VehicleBase* left_car) {
    // Beside a ride or the car just left, the arm keeps clear of it for a while.
    AlightCamera::release(*this, spring_arm_, AlightCamera::nearest_ride(*this), left_car);
    if (!is_aboard() && spring_arm_) spring_arm_->set_length(ARM_LENGTH);
    DriveCamera::release(*this, ARM_PITCH, ARM_LENGTH);
    CabinCamera::walk(*this);
    // pitch_ and the pivot are reset together, or the next mouse motion would jump back to the old
    // pitch.
    pitch_ = 0.0f;
    if (camera_pivot_) camera_pivot_->set_transform({glm::mat3(1.0f), {0.0f, PIVOT_HEIGHT, 0.0f}});
    if (camera_) camera_->make_current();
}

void Player::enter_vehicle(engine::Node3D& vehicle) {
    if (current_vehicle_node_.get() == &vehicle) return;
    leave_tram();
    // Changing straight from one car to another goes through a full exit first; with no car this
    // returns at once.
    exit_vehicle();
    if (animator_) animator_->release();
    current_vehicle_node_ = engine::ObjectRef<engine::Node3D>(&vehicle);
    // The exit above may have started a collision wait, which must not give the seated body its
    // collisions back.
    cancel_deferred_collision();
    if (PlayerPose* pose = pose_.get()) pose->reset();
    // The driving camera sets its own arm pitch.
    if (spring_arm_) wall_camera_.reset(*spring_arm_, ARM_PITCH);
    // Hidden in the car, out of the physics, seated.
    if (engine::Node3D* model = model_.get()) model->set_visible(false);
    set_collisions(0, 0);
    set_physics_process(false);
    velocity_ = glm::vec3(0.0f);
    auto* car = dynamic_cast<DrivableCar*>(&vehicle);
    set_global_position(car ? car->get_driver_seat_position() : vehicle.global_position());
    if (car) car->set_driver(this);
    pitch_ = 0.0f;
    if (camera_pivot_) camera_pivot_->set_transform({glm::mat3(1.0f), camera_pivot_->position()});
    DriveCamera::frame(*this, vehicle, tuning.mouse_sensitivity);
}

// Puts the player 1 m above the vehicle's origin with half a turn between their yaws: a vehicle at
// yaw 0 gives PI. placing_ keeps the physics body, which has no collisions now, from being moved
// each frame; place_at brings it along on leaving.
void Player::follow_vehicle(const engine::Node3D& vehicle) {
    const engine::Transform3D& t = vehicle.global_transform();
    placing_ = true;
    set_global_transform({engine::Transform3D::yaw_basis(t.yaw() + PI), t.origin + glm::vec3(0.0f, 1.0f, 0.0f)});
    placing_ = false;
}

engine::Node3D* Player::riding_tram() const { return dynamic_cast<engine::Node3D*>(riding_.get()); }

engine::physics::BodyHandle Player::body_handle() const { return body_ ? body_->handle() : engine::physics::BodyHandle{}; }

// Only the yaw goes into the basis, so any tilt is lost. The physics body follows through
// _global_transform_changed, as placing_ is not set.
void Player::place_at(glm::dvec3 position, double yaw) {
    set_global_transform(engine::Transform3D{engine::Transform3D::yaw_basis(static_cast<float>(yaw)), glm::vec3(position)});
    velocity_ = glm::vec3(0.0f);
}

// Whatever holds the player is ended before he is placed, because leaving a car moves him to its
// exit point and would override the given transform. Idle comes last, since leaving a car has
// switched the state to Fall.
void Player::reset_for_scenario(const std::optional<engine::Transform3D>& at) {
    if (CarTheft* theft = this->theft()) theft->cancel();
    if (VehicleEntry* entry = this->entry()) entry->cancel();
    if (riding_tram()) leave_tram();
    if (boarding()) _cancel_boarding();
    if (is_driving()) exit_vehicle();
    if (engine::Camera3D* cam = camera()) cam->make_current();
    if (at) set_global_transform(*at);
    set_velocity(glm::vec3(0.0f));
    change_state("Idle");
}

}  // namespace game
