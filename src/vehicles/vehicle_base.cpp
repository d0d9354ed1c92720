/*
 * Ties a scene node to a wheeled physics body and runs the car's whole tick. The body exists only
 * while the car is in the tree, and normally leads: each tick copies its pose to the node first,
 * so that the water, flip, pedestrian, driving and parking steps all read the result of the last
 * physics step. Moving the node from elsewhere goes the other way and teleports the body. Lights,
 * sound and wheel meshes come last, because they show what the earlier steps decided. Without a
 * body the tick does nothing.
 */
#include "src/vehicles/vehicle_base.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/npc/npc_avoidance.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/water_map.h"
#include "src/systems/water_zones.h"
#include "src/traffic/contracts/parked_car_layer.h"
#include "src/vehicles/car_handling.h"
#include "src/vehicles/contracts/drowning_listener.h"
#include "src/vehicles/drive_control.h"
#include "src/vehicles/npc_sensor.h"
#include "src/vehicles/vehicle_audio.h"
#include "src/vehicles/vehicle_lights.h"

namespace game {

namespace {

constexpr std::string_view LOG = "VehicleBase";
// Shared by all cars, so switching it off stops parking_hold everywhere at once; cars already
// asleep are not woken by it.
bool g_park_hold = true;

// Unit direction of one local axis in the world: 0 is the exit side, 1 up, 2 forward. Normalising
// keeps a scaled node from distorting the speeds and angles measured along it.
glm::vec3 axis(const engine::Transform3D& t, int i) { return glm::normalize(t.basis[i]); }

}  // namespace

VehicleBase::VehicleBase(std::string name, engine::physics::VehicleSettings body, VehicleBaseSettings settings)
    : Node3D(std::move(name)), build_(std::move(body)), settings_(settings) {
    add_to_group(GROUP);
    // Made here and not on entering the tree, so audio_ can be used without a null check, unlike
    // lights_ and handling_.
    audio_ = emplace_child<VehicleAudio>();
}

VehicleBase::~VehicleBase() { destroy_body(); }

void VehicleBase::set_park_hold(bool on) { g_park_hold = on; }
bool VehicleBase::park_hold() { return g_park_hold; }

engine::physics::BodyHandle VehicleBase::body() const { return vehicle_ ? vehicle_->handle() : engine::physics::BodyHandle{}; }

// --- lifecycle

void VehicleBase::_enter_tree() {
    Node3D::_enter_tree();
    // The body comes first, so the handling model and the lights are set up on a car that already
    // has one. On a later entry the body is built anew, while handling_ and lights_ are kept.
    create_body();
    if (!handling_) handling_ = CarHandling::install(*this);
    if (!lights_) {
        lights_ = dynamic_cast<VehicleLights*>(find_child(VehicleLights::NODE_NAME));
        if (!lights_) lights_ = add(std::make_unique<VehicleLights>());
    }
    lights_->setup(*this);
    set_physics_process(true);
}

void VehicleBase::_exit_tree() {
    // The obstacle is registered outside the car, so it has to be withdrawn here or pedestrians
    // would go on walking round an empty place.
    withdraw_obstacle();
    destroy_body();
    Node3D::_exit_tree();
}

void VehicleBase::create_body() {
    world_ = engine::World3D::current().physics;
    if (!world_ || vehicle_) return;
    // Works on a copy, so build_ stays the unposed template for the next time the car enters the
    // tree.
    engine::physics::VehicleSettings s = build_;
    const engine::Transform3D& t = global_transform();
    s.body.kind = engine::physics::BodyKind::rigid;
    s.body.pose.position = t.origin;
    s.body.pose.rotation = glm::quat_cast(t.basis);
    // A car that re-enters while drowning must still collide with nothing, or it would come to
    // rest on the water bed.
    s.body.layer = drowning_ ? engine::physics::NO_LAYERS : WORLD_LAYER;
    s.body.mask = drowning_ ? engine::physics::NO_LAYERS : WORLD_LAYER;
    s.body.max_contacts_reported = 4;
    s.body.user_data = instance_id();
    for (auto& w : s.wheels) {
        w.friction_slip = settings_.wheel_friction;
        w.suspension_stiffness = settings_.suspension_stiffness;
        w.suspension_travel = settings_.suspension_travel;
    }
    vehicle_ = std::make_unique<engine::physics::VehicleBody>(*world_, s);
    if (vehicle_->handle().is_null()) {
        engine::log::warning(LOG, "corps physique impossible pour " + name());
        // Dropping the body makes vehicle_ the single test for a usable one; the queries then
        // return zero or false and the tick returns at once.
        vehicle_.reset();
    }
}

void VehicleBase::destroy_body() {
    // The vehicle was built on *world_, so it goes before the pointer to that world is cleared.
    vehicle_.reset();
    world_ = nullptr;
}

void VehicleBase::_global_transform_changed() {
    // syncing_ marks a move that came from the body itself. Without this test each sync would
    // write the pose straight back as a teleport.
    if (syncing_ || !vehicle_) return;
    const engine::Transform3D& t = global_transform();
    world_->set_pose(body(), {t.origin, glm::quat_cast(t.basis)});
}

void VehicleBase::sync_from_body() {
    const engine::physics::Pose p = world_->pose(body());
    syncing_ = true;
    set_global_transform({glm::mat3_cast(p.rotation), p.position});
    syncing_ = false;
}

// --- queries

glm::vec3 VehicleBase::linear_velocity() const { return vehicle_ ? world_->linear_velocity(body()) : glm::vec3(0.0f); }
glm::vec3 VehicleBase::angular_velocity() const { return vehicle_ ? world_->angular_velocity(body()) : glm::vec3(0.0f); }
// Signed: negative when the car rolls backwards, which is what the pedal logic needs to tell
// braking from reversing.
double VehicleBase::forward_speed() const { return glm::dot(linear_velocity(), axis(global_transform(), 2)); }
double VehicleBase::speed() const {
    const glm::vec3 v = linear_velocity();
    // Height is left out, so a car falling straight down has speed 0. Callers that need a car
    // standing on the ground must test the wheels as well.
    return std::hypot(v.x, v.z);
}
bool VehicleBase::is_at_rest() const { return vehicle_ && world_->is_sleeping(body()); }

glm::vec3 VehicleBase::get_driver_seat_position() const {
    if (const auto* seat = dynamic_cast<const Node3D*>(find_child("DriverSeat"))) return seat->global_position();
    return global_position();
}

glm::vec3 VehicleBase::get_exit_position() const {
    if (const auto* exit = dynamic_cast<const Node3D*>(find_child("ExitPoint"))) return exit->global_position();
    // Without an ExitPoint marker the driver gets out 2 m from the car's centre, on its local +x
    // side.
    return global_position() + axis(global_transform(), 0) * 2.0f;
}

// The up axis's vertical part is the cosine of the tilt, so a limit of 0.5 means leaning more than
// 60 degrees.
bool VehicleBase::is_flipped() const { return axis(global_transform(), 1).y < FLIP_UP; }

bool VehicleBase::can_right() const { return flipped_time_ >= FLIP_READY && !drowning_; }

bool VehicleBase::_wheels_on_ground() const {
    if (!vehicle_ || vehicle_->wheel_count() == 0) return false;
    for (int w = 0; w < vehicle_->wheel_count(); ++w) {
        if (!vehicle_->wheel_state(w).in_contact) return false;
    }
    return true;
}

bool VehicleBase::any_wheel_on_ground() const {
    if (!vehicle_) return false;
    for (int w = 0; w < vehicle_->wheel_count(); ++w) {
        if (vehicle_->wheel_state(w).in_contact) return true;
    }
    return false;
}

// --- commands

void VehicleBase::set_driver(engine::Node3D* driver) {
    // Read before driver_ is replaced, so the engine starts or stops only when the seat changes
    // between empty and taken. Replacing one living driver by another leaves the sound running.
    const bool had = driver_.alive();
    driver_ = engine::ObjectRef<engine::Node3D>(driver);
    if (driver && !had) audio_->driver_entered();
    if (!driver && had) audio_->driver_left();
    if (!driver && vehicle_) {
        throttle_ = 0.0;
    }
    if (lights_) lights_->set_player(driven_by_player());
}

void VehicleBase::place_at(glm::dvec3 position, double yaw) {
    set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(yaw)), glm::vec3(position)});
    if (!vehicle_) return;
    // Moving the node carries the body along through _global_transform_changed but keeps its
    // motion, so both velocities are cleared or the car would arrive still moving.
    world_->set_linear_velocity(body(), glm::vec3(0.0f));
    world_->set_angular_velocity(body(), glm::vec3(0.0f));
}

void VehicleBase::set_spawn(glm::vec3 position, double yaw) {
    spawn_position_ = position;
    spawn_rotation_ = yaw;
}

void VehicleBase::nudge() {
    if (vehicle_) world_->set_sleeping(body(), false);
    // Starting below zero makes parking_hold count 0.6 s up to zero before the usual 0.3 s begins.
    still_time_ = -NUDGE_FREE;
}

void VehicleBase::set_wheel_mesh(int wheel, engine::MeshInstance3D* mesh) {
    if (wheel < 0 || wheel >= static_cast<int>(wheel_meshes_.size())) return;
    wheel_meshes_[static_cast<size_t>(wheel)] = mesh;
    // The mesh's present basis is taken as its fixed turn on the wheel, so register it before
    // update_wheel_meshes has turned it; a later call would store a rolled wheel as the mount.
    wheel_mounts_[static_cast<size_t>(wheel)] = mesh ? mesh->transform().basis : glm::mat3(1.0f);
}

void VehicleBase::reset_to_spawn() {
    // Undoes everything a drowning leaves behind: the flags that stop repeats, the frozen body and
    // the empty collision layers. Clearing these three flags makes a second drowning count again.
    drowning_ = false;
    death_triggered_ = false;
    sunk_ = false;
    driver_.reset();
    throttle_ = 0.0;
    audio_->silence();
    // A righting still waiting would otherwise be applied on the next tick and pull the car away
    // from its spawn place.
    pending_righting_.reset();
    if (lights_) lights_->set_player(false);
    if (vehicle_) {
        world_->set_frozen(body(), false);
        world_->set_layer(body(), WORLD_LAYER);
        world_->set_mask(body(), WORLD_LAYER);
    }
    place_at(glm::dvec3(spawn_position_), spawn_rotation_);
    flipped_time_ = 0.0;
    still_time_ = 0.0;
}

// --- the physics tick

void VehicleBase::_physics_process(double delta) {
    if (!vehicle_) return;
    // Comes before every other step, since they read the node's transform and not the body's.
    sync_from_body();
    if (pending_righting_) {
        // Once more after the step, so that the solver cannot bring back the old pose.
        apply_pose(*pending_righting_);
        pending_righting_.reset();
    }
    // Runs before the pedals and may reset the car or empty its seat, so is_occupied is asked
    // afresh below.
    water_check();
    NpcSensor::run(*this);
    flip_step(delta);
    obstacle_step();
    if (is_occupied()) {
        driven_step(delta);
    } else {
        empty_step(delta);
    }
    if (handling_) handling_->effects(delta);
    if (lights_) lights_->update(delta, driven_by_player(), is_occupied() && braking_, is_occupied() && reverse_gear_);
    audio_->update(delta, *this, throttle_);
    update_wheel_meshes();
}

namespace {
constexpr double OBSTACLE_STILL = 0.3;    // m/s under which a car stands for the pedestrians
constexpr float OBSTACLE_MOVED = 0.3F;    // m a standing car drifts before it tells them again

// The pedestrians' obstacles are owned by whole numbers; a car's is its instance id folded into
// the positive ones (the layers' own owners are negative).
int obstacle_owner(engine::ObjectId id) { return static_cast<int>(id % 0x7ffffffeULL) + 1; }
}  // namespace

void VehicleBase::obstacle_step() {
    const bool standing = !drowning_ && speed() < OBSTACLE_STILL;
    if (!standing) {
        withdraw_obstacle();
        return;
    }
    const glm::vec3 p = global_position();
    // Measured from the place last reported, not from the last tick, so slow creeping adds up:
    // three drifts of 0.11 m pass the 0.3 m limit and the box is sent again.
    if (obstacle_at_ && glm::distance(*obstacle_at_, p) < OBSTACLE_MOVED) return;
    const glm::vec3 half = box_half_extents().value_or(glm::vec3(0.9F, 0.7F, 2.2F));
    const glm::vec3 along = global_transform().basis[2];
    NpcAvoidance::set_box(obstacle_owner(instance_id()), {p.x, p.z}, {along.x, along.z}, half.x, half.z);
    obstacle_at_ = p;
}

void VehicleBase::withdraw_obstacle() {
    if (!obstacle_at_) return;
    // Empty lists under the same owner number replace the car's box.
    NpcAvoidance::set_fixed(obstacle_owner(instance_id()), {}, {});
    obstacle_at_.reset();
}

bool VehicleBase::driven_by_player() const {
    const engine::Node3D* d = driver_.get();
    return d && d->is_in_group(PlayerCharacter::GROUP);
}

void VehicleBase::water_check() {
    if (!is_inside_tree()) return;
    const WaterZones* zones = WaterZones::find(*tree());
    if (!zones || !zones->map().initialized()) return;
    const glm::dvec3 p(global_position());
    const WaterMap& water = zones->map();
    if (!water.is_in_water(p)) return;
    // Drowning is latched: leaving the water does not end it, only reset_to_spawn does.
    if (!drowning_) {
        // The car sinks through the water bed and everything else.
        drowning_ = true;
        world_->set_layer(body(), engine::physics::NO_LAYERS);
        world_->set_mask(body(), engine::physics::NO_LAYERS);
    }
    if (p.y < WaterMap::LOIRE_LEVEL - DROWN_REPORT_BELOW && is_occupied() && !death_triggered_) {
        // Set before anyone is told, so a listener that leads back here cannot cause a second
        // report. The driver is read once as well, so that the signal and the group get the same
        // one even if a handler empties the seat.
        death_triggered_ = true;
        engine::Node3D* who = driver();
        drowned.emit(this, who);
        tree()->for_each_in_group<DrowningListener>(DrowningListener::GROUP,
                                                    [&](DrowningListener& l) { l._on_vehicle_drowned(*this, who); });
    }
    const WaterBody* waterbody = water.body_at(p);
    // With a level of 10 and a depth of 3 the bed lies at 7, and the car is stopped once it is
    // below 5.
    const double bed = waterbody ? waterbody->level - waterbody->depth : WaterMap::LOIRE_LEVEL - WaterMap::SWIM_DEPTH;
    if (p.y < bed - SUNK_BELOW_BED && !sunk_) sunk_below_bed();
}

void VehicleBase::sunk_below_bed() {
    // Set even when the occupied case returns early, so this runs once per sinking; the car then
    // stays frozen until reset_to_spawn.
    sunk_ = true;
    // It stops there: a car nobody resets would otherwise fall for ever.
    world_->set_linear_velocity(body(), glm::vec3(0.0f));
    world_->set_angular_velocity(body(), glm::vec3(0.0f));
    world_->set_frozen(body(), true);
    // A driven car waits for its drowning to be handled (the driver's respawn resets it).
    if (is_occupied()) return;
    if (sunk_handler_) {
        sunk_handler_(*this);
    } else if (spawn_position_ != glm::vec3(0.0f)) {
        reset_to_spawn();
    } else {
        queue_free();
    }
}

void VehicleBase::flip_step(double delta) {
    if (drowning_ || !is_flipped() || speed() > FLIP_REST_SPEED) {
        // The time must be unbroken: one tick upright, or faster than 1 m/s, starts the count
        // again.
        flipped_time_ = 0.0;
    } else {
        flipped_time_ += delta;
    }
    if (is_occupied()) {
        if (can_right() && engine::input::Input::map().has_action("flip_vehicle") &&
            engine::input::Input::is_action_just_pressed("flip_vehicle")) {
            right_itself();
        }
    } else if (flipped_time_ >= FLIP_AUTO && !drowning_ && !in_sight()) {
        right_itself();
    }
}

bool VehicleBase::in_sight() const {
    const engine::Camera3D* cam = engine::Camera3D::current();
    // A cone test only, with nothing checked for walls in between: a hidden car ahead of the
    // camera still counts as seen. With no camera nothing is seen.
    if (!cam) return false;
    const engine::Transform3D& ct = cam->global_transform();
    const glm::vec3 to = global_position() + glm::vec3(0, 0.5f, 0) - ct.origin;
    const float dist = glm::length(to);
    if (dist > FLIP_FAR) return false;
    // Keeps the division by dist below from running on almost zero.
    if (dist < 1e-3f) return true;
    const float half_fov = glm::radians(cam->settings().fov) * 0.5f;
    // The vertical field widened for a wide screen.
    const float cos_limit = std::cos(std::min(half_fov * 1.8f, 1.5f));
    return glm::dot(to / dist, -axis(ct, 2)) >= cos_limit;
}

void VehicleBase::empty_step(double delta) {
    for (int w = 0; w < vehicle_->wheel_count(); ++w) {
        vehicle_->set_brake(w, settings_.brake_power);
        vehicle_->set_engine_force(w, 0.0f);
    }
    // Clears what the last driver left, since lights and sound read these fields later in the same
    // tick.
    throttle_ = 0.0;
    braking_ = false;
    reverse_gear_ = false;
    handbrake_on_ = false;
    if (handling_) handling_->idle(delta);
    parking_hold(delta);
}

void VehicleBase::driven_step(double delta) {
    using engine::input::Input;
    const double accel = Input::action_strength("accelerate");
    const double brake = Input::action_strength("brake");
    const double steer = Input::action_strength("steer_left") - Input::action_strength("steer_right");
    const double fwd = forward_speed();
    // The previous reverse_gear_ goes in and the new one comes out, so the gear carries over from
    // tick to tick.
    const PedalCommand cmd = DriveControl::command(accel, brake, fwd, reverse_gear_);
    reverse_gear_ = cmd.reverse;
    braking_ = cmd.braking;
    throttle_ = cmd.throttle;
    handbrake_on_ = Input::is_action_pressed("handbrake");
    if (lights_ && driven_by_player() && Input::is_action_just_pressed("headlights")) lights_->toggle();
    const bool no_pedal = accel <= 0 && brake <= 0;
    // Asks the handling to hold the car only when no pedal is pressed and it is already slower
    // than 0.5 m/s.
    const bool hold = no_pedal && speed() < HOLD_SPEED;
    if (handling_) handling_->drive(cmd, steer, handbrake_on_, hold, delta);
    // Parked cars about to be struck become real cars before the contact.
    if (engine::SceneTree* t = tree()) {
        if (ParkedCarLayer* parked = t->service<ParkedCarLayer>(ParkedCarLayer::NODE_NAME).get()) parked->sweep_before(*this);
    }
    if (handbrake_on_ || no_pedal) {
        parking_hold(delta);
    } else {
        still_time_ = 0.0;
        // parking_hold may have put the body to sleep, and a sleeping body is not simulated, so
        // pressing a pedal has to wake it.
        if (is_at_rest()) world_->set_sleeping(body(), false);
    }
}

void VehicleBase::parking_hold(double delta) {
    if (!g_park_hold) return;
    // The wheel test matters because speed() ignores height: a car dropping straight down would
    // otherwise be frozen in mid-air.
    if (speed() > HOLD_SPEED || glm::length(angular_velocity()) > PARK_SPIN || !_wheels_on_ground()) {
        still_time_ = 0.0;
        return;
    }
    still_time_ += delta;
    // At 60 ticks a second this takes about 18 still ticks. A body already asleep is left alone,
    // so the velocities are not rewritten each tick.
    if (still_time_ >= PARK_AFTER && !is_at_rest()) {
        world_->set_linear_velocity(body(), glm::vec3(0.0f));
        world_->set_angular_velocity(body(), glm::vec3(0.0f));
        world_->set_sleeping(body(), true);
    }
}

void VehicleBase::update_wheel_meshes() {
    // Wheel poses are in world space while the meshes are children of the car, so the car's
    // inverse brings them into its frame. It relies on the node having been synced this tick, or
    // the wheels would trail the body.
    const engine::Transform3D inv = global_transform().inverse();
    const int n = std::min(vehicle_->wheel_count(), static_cast<int>(wheel_meshes_.size()));
    for (int w = 0; w < n; ++w) {
        engine::MeshInstance3D* mesh = wheel_meshes_[static_cast<size_t>(w)];
        if (!mesh) continue;
        const engine::physics::Pose p = vehicle_->wheel_pose(w);
        const engine::Transform3D local = inv * engine::Transform3D{glm::mat3_cast(p.rotation), p.position};
        // The mount is applied first, on the right, so the mesh keeps its own turn while the wheel
        // steers and rolls.
        mesh->set_transform({local.basis * wheel_mounts_[static_cast<size_t>(w)], local.origin});
    }
}

}  // namespace game
