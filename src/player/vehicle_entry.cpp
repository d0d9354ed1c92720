/*
 * Runs a small phase machine that moves the player's body into and out of a car, plus a separate
 * camera glide. An entry goes through approach, door opening and sitting; an exit has one standing
 * phase, and both are driven from the physics tick. Waypoints are kept in car space and turned
 * into world space when used, so they follow a car that still rolls. From the sit or stand phase
 * on, body collision is off, and the end of an exit asks for it back. The glide has its own timer,
 * so it goes on after the phase is back to NONE.
 */
#include "src/player/vehicle_entry.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/character_body.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/spring_arm3d.h"
#include "src/player/exit_finder.h"
#include "src/player/player.h"
#include "src/player/player_pose.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

// Brings an angle into -PI to PI: 3.5 becomes 3.5 - 6.283 = -2.783.
double wrap(double a) { return std::remainder(a, 2.0 * PI); }
double smooth(double k) { return k * k * (3.0 - 2.0 * k); }
// Turns the short way round. From 3.0 to -3.0 the raw difference of -6.0 wraps to 0.283, so the
// body turns a little past PI instead of nearly a full circle back.
double blend_yaw(double from, double to, double s) { return from + wrap(to - from) * s; }
// The yaw of a body facing the ground direction `d` (a body faces its -z).
double yaw_facing(glm::vec3 d) { return std::atan2(-d.x, -d.z); }

// The player's turn takes a relative angle, so the difference to the current yaw is passed,
// wrapped to the short way.
void set_yaw(Player& p, double yaw) { p.turn(static_cast<float>(wrap(yaw - p.world_yaw()))); }

void put(Player& p, glm::vec3 position, double yaw) {
    p.set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(yaw)), position});
    p.set_velocity(glm::vec3(0.0f));
}

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

VehicleEntry::VehicleEntry() : Node(NODE_NAME) {
    path_.reserve(3);
    set_process_priority(CAMERA_PRIORITY);
}

Player* VehicleEntry::player() const { return dynamic_cast<Player*>(parent()); }

// --- door geometry

glm::vec3 VehicleEntry::half_size(const VehicleBase& car) { return car.box_half_extents().value_or(glm::vec3(0.9f, 0.7f, 2.1f)); }

glm::vec3 VehicleEntry::seat_local(const VehicleBase& car) {
    // The seat's place is taken through world space because the node may sit deeper in the car's
    // tree. A car without that node gets a fixed spot on the +x side.
    if (const auto* seat = dynamic_cast<const engine::Node3D*>(car.find_child("DriverSeat", true))) {
        return car.global_transform().inverse().xform(seat->global_position());
    }
    return {0.38f, 0.6f, 0.1f};
}

glm::vec3 VehicleEntry::door_point(const VehicleBase& car, int side) {
    return {static_cast<float>(side) * (half_size(car).x + STAND_OUT), 0.0f, seat_local(car).z};
}

int VehicleEntry::side_of(const VehicleBase& car, glm::vec3 world_point) {
    return car.global_transform().inverse().xform(world_point).x >= 0.0f ? 1 : -1;
}

// Goes straight to the door when the start is already clear of the door's flank; otherwise it goes
// round the nearer end of the car. With half sizes 0.9 and 2.1, side 1 and a start at x 0.2, z
// 3.0, the corner is (1.55, 0, 2.75), then the door. A start beside the opposite flank, with z
// within 2.15, first gets the corner on its own side, so the path does not cut through the body.
std::vector<glm::vec3> VehicleEntry::path_to_door(glm::vec3 h, glm::vec3 door, glm::vec3 from, int side) {
    const float s = static_cast<float>(side);
    if (from.x * s >= h.x + 0.05f) return {door};
    const float z = (from.z >= 0.0f ? 1.0f : -1.0f) * (h.z + AROUND);
    std::vector<glm::vec3> path;
    if (std::abs(from.z) < h.z + 0.05f) path.emplace_back(-s * (h.x + AROUND), 0.0f, z);
    path.emplace_back(s * (h.x + AROUND), 0.0f, z);
    path.push_back(door);
    return path;
}

glm::vec3 VehicleEntry::seat_foot(const VehicleBase& car) const {
    const glm::vec3 seat = seat_local(car);
    return car.global_transform().xform({seat.x, 0.0f, seat.z});
}

// --- commands

bool VehicleEntry::begin_enter(VehicleBase& car) {
    Player* p = player();
    // Nothing has been changed before this test, so a refusal leaves the node as it was.
    if (!p || active() || car.is_occupied() || car.is_flipped() || car.speed() > BAIL_SPEED) return false;
    vehicle_ = engine::ObjectRef<VehicleBase>(&car);
    side_ = side_of(car, p->global_position());
    const glm::vec3 local = car.global_transform().inverse().xform(p->global_position());
    path_ = path_to_door(half_size(car), door_point(car, side_), local, side_);
    phase_ = Phase::APPROACH;
    t_ = 0.0;
    stuck_ = 0.0;
    door_opened_ = false;
    set_physics_process(true);
    return true;
}

bool VehicleEntry::begin_exit() {
    Player* p = player();
    // A drivable car with its own passenger action takes the key press instead. True then means
    // the request was handled, though no STAND phase begins.
    if (auto* drivable = p ? dynamic_cast<DrivableCar*>(p->current_vehicle()) : nullptr;
        drivable && drivable->has_passenger_interact()) {
        (void)drivable->passenger_interact();
        return true;
    }
    auto* car = p ? dynamic_cast<VehicleBase*>(p->current_vehicle()) : nullptr;
    if (!p || active() || !car || car->is_flipped() || car->is_drowning() || car->speed() > BAIL_SPEED) return false;
    const ExitSpot found = ExitFinder::find(car, car->get_exit_position());
    const glm::vec3 foot = seat_foot(*car);
    // The animation slides in a straight line from seat to spot, so only the two nearby kinds of
    // exit within EXIT_NEAR_SEAT are accepted; for others the caller is left to handle the exit.
    if ((found.kind != ExitKind::preferred && found.kind != ExitKind::around) ||
        glm::length(found.position - foot) > EXIT_NEAR_SEAT) {
        return false;
    }
    // Has to come before the player leaves the vehicle, because it records where the camera is at
    // this moment as the start of the glide.
    blend_camera(CAMERA_BLEND);
    p->exit_vehicle();
    // The body is about to be moved out through the car's side, so a pending return of collision
    // must not take effect now. The finish step asks for it again.
    p->cancel_deferred_collision();
    p->change_state("Idle");
    vehicle_ = engine::ObjectRef<VehicleBase>(car);
    phase_ = Phase::STAND;
    t_ = 0.0;
    from_ = foot;
    to_ = found.position + glm::vec3(0.0f, Player::EXIT_LIFT, 0.0f);
    side_ = side_of(*car, to_);
    from_yaw_ = yaw_facing(car->global_transform().basis[2]);
    // He steps out sideways still facing along the car: turned away from it, the camera behind
    // him would look into its flank, a hand's breadth from his back.
    to_yaw_ = from_yaw_;
    put(*p, from_, from_yaw_);
    p->set_collisions(0, 0);
    set_exception(*p, *car, true);
    if (PlayerPose* pose = p->pose()) pose->dip = SEAT_DIP;
    // Only the driver's side has an animated door; on side -1 the body moves without one.
    if (side_ > 0) set_door(*car, true);
    set_physics_process(true);
    return true;
}

void VehicleEntry::cancel() {
    if (!active()) return;
    // The phase is kept before it is cleared, because the clean-up below depends on how far the
    // entry or exit had come.
    const Phase was = phase_;
    phase_ = Phase::NONE;
    set_physics_process(false);
    Player* p = player();
    if (p) release_pose(*p);
    VehicleBase* car = vehicle_.get();
    if (p && car) {
        set_exception(*p, *car, false);
        // During the approach the door has not been touched yet, so there is nothing to close.
        if (was != Phase::APPROACH) set_door(*car, false);
        // In these two phases the body may be inside the car with its collision off. It is put at
        // a free exit spot first and only then gets collision back.
        if (was == Phase::SIT || was == Phase::STAND) {
            const ExitSpot spot = ExitFinder::find(car, car->get_exit_position());
            put(*p, spot.position + glm::vec3(0.0f, Player::EXIT_LIFT, 0.0f), p->world_yaw());
            p->_defer_collision();
        }
    }
    if (p) p->set_velocity(glm::vec3(0.0f));
    vehicle_.reset();
}

// --- the phases, every physics tick

void VehicleEntry::_physics_process(double delta) {
    Player* p = player();
    VehicleBase* car = vehicle_.get();
    if (!active() || !p) return;
    // The car can vanish in the middle of a phase; the object reference then gives null and the
    // sequence ends here, before a step uses it.
    if (!car) {
        cancel();
        return;
    }
    t_ += delta;
    switch (phase_) {
        case Phase::APPROACH: approach_step(*p, *car, delta); break;
        case Phase::OPEN: open_step(*p, *car); break;
        case Phase::SIT: sit_step(*p, *car); break;
        case Phase::STAND: stand_step(*p, *car); break;
        case Phase::NONE: break;
    }
}

void VehicleEntry::approach_step(Player& p, VehicleBase& car, double delta) {
    if (glm::length(Player::move_input()) > MOVE_CANCEL || car.is_occupied() || car.speed() > BAIL_SPEED || car.is_flipped()) {
        cancel();
        return;
    }
    // A blocked or late walk does not have to fail: within REACH of the car's origin the door
    // opens from where the player stands, and the later slide covers the rest.
    if (stuck_ > STUCK_TIME || t_ > APPROACH_TIMEOUT) {
        if (glm::length(p.global_position() - car.global_position()) <= REACH) {
            start_open(p, car);
        } else {
            cancel();
        }
        return;
    }
    const glm::vec3 target = car.global_transform().xform(path_.front());
    const glm::vec3 offset = flat(target - p.global_position());
    const float len = glm::length(offset);
    // Corners count as reached from farther away than the door, so the walk rounds them without
    // slowing to hit the exact point.
    if (len < (path_.size() > 1 ? ARRIVE_PASS : ARRIVE)) {
        path_.erase(path_.begin());
        if (path_.empty()) start_open(p, car);
        return;
    }
    const float dt = static_cast<float>(delta);
    // Limits a long tick so that it cannot overshoot: with 0.2 m left and a 0.1 s tick the speed
    // is 2 m/s instead of 3.4.
    const float speed = std::min(APPROACH_SPEED, len / dt);
    const glm::vec3 dir = offset / len;
    glm::vec3 v = dir * speed;
    v.y = p.is_on_floor() ? 0.0f : p.velocity().y - p.gravity * p.tuning.gravity_multiplier * dt;
    // Closes a fifth of the remaining turn per tick at 60 Hz; the cap at 1 stops a long tick from
    // turning too far.
    const double k = std::min(1.0, 12.0 * delta);
    set_yaw(p, blend_yaw(p.world_yaw(), yaw_facing(dir), k));
    const glm::vec3 before = p.global_position();
    p.set_velocity(v);
    p.move_and_slide(delta);
    p.play_animation("walk");
    const float moved = glm::length(flat(p.global_position() - before));
    // A tick counts as stuck when the body covers under 30 % of the wanted distance, about 0.017 m
    // of 0.057 m at full speed and 60 Hz. One better tick sets the timer back to zero.
    stuck_ = moved < 0.3f * speed * dt ? stuck_ + delta : 0.0;
}

void VehicleEntry::start_open(Player& p, VehicleBase& car) {
    phase_ = Phase::OPEN;
    t_ = 0.0;
    p.set_velocity(glm::vec3(0.0f));
    p.play_animation("idle");
    from_yaw_ = p.world_yaw();
    // The car's x axis, reversed for side 1, points from the door point toward the car, so the
    // player turns to face it.
    to_yaw_ = yaw_facing(-static_cast<float>(side_) * car.global_transform().basis[0]);
    set_exception(p, car, true);
}

void VehicleEntry::open_step(Player& p, VehicleBase& car) {
    const double k = std::clamp(t_ / OPEN_TIME, 0.0, 1.0);
    set_yaw(p, blend_yaw(from_yaw_, to_yaw_, smooth(k)));
    if (PlayerPose* pose = p.pose()) {
        const glm::vec3 h = half_size(car);
        // The handle is given in car space and converted to the player's space on each tick, since
        // the player is turning while the hand reaches for it.
        const glm::vec3 handle_car(static_cast<float>(side_) * h.x, 0.95f, door_point(car, side_).z - 0.25f);
        const glm::vec3 handle = p.global_transform().inverse().xform(car.global_transform().xform(handle_car));
        pose->set_target(side_ > 0 ? Limb::left_hand : Limb::right_hand, handle, static_cast<float>(std::sin(k * PI) * 0.9));
    }
    // The flag makes the door open once, at the first tick past the halfway point (0.11 s), when
    // the hand's weight is at its peak.
    if (k >= 0.5 && !door_opened_ && side_ > 0) {
        door_opened_ = true;
        set_door(car, true);
    }
    if (k < 1.0) return;
    phase_ = Phase::SIT;
    t_ = 0.0;
    from_ = p.global_position();
    to_ = seat_foot(car);
    // The slide to the seat passes through the car's side, so the body stops colliding before it
    // starts.
    p.set_collisions(0, 0);
    if (PlayerPose* pose = p.pose()) pose->clear_targets();
}

void VehicleEntry::sit_step(Player& p, VehicleBase& car) {
    // From the far side the body has the wider way to the seat, so the slide takes 0.57 s instead
    // of 0.38 s.
    const double duration = side_ > 0 ? SIT_TIME : SIT_TIME * 1.5;
    const double k = std::clamp(t_ / duration, 0.0, 1.0);
    const double s = smooth(k);
    to_ = seat_foot(car);  // the car may settle
    put(p, glm::mix(from_, to_, static_cast<float>(s)), blend_yaw(to_yaw_, yaw_facing(car.global_transform().basis[2]), s));
    if (PlayerPose* pose = p.pose()) {
        pose->dip = SEAT_DIP * static_cast<float>(s);
        pose->lean = {0.25f * static_cast<float>(std::sin(k * PI)), 0.0f};
    }
    if (k < 1.0) return;
    // The phase is cleared before the player enters the vehicle, so code reached from that call no
    // longer sees an entry in progress. The camera is recorded before it too, while it is still at
    // its place outside.
    phase_ = Phase::NONE;
    set_physics_process(false);
    release_pose(p);
    blend_camera(CAMERA_BLEND);
    p.enter_vehicle(car);
    set_exception(p, car, false);
    set_door(car, false);
    vehicle_.reset();
}

void VehicleEntry::stand_step(Player& p, VehicleBase& car) {
    double k = std::clamp(t_ / STAND_TIME, 0.0, 1.0);
    // Movement input after the first 15 % (about 0.07 s) skips to the end. Setting k to 1 makes
    // the lines below place the body at its final spot and finish in the same tick.
    if (glm::length(Player::move_input()) > MOVE_CANCEL && k > 0.15) k = 1.0;
    const double s = smooth(k);
    put(p, glm::mix(from_, to_, static_cast<float>(s)), blend_yaw(from_yaw_, to_yaw_, s));
    if (PlayerPose* pose = p.pose()) {
        pose->dip = SEAT_DIP * static_cast<float>(1.0 - s);
        pose->lean = {0.3f * static_cast<float>(std::sin(k * PI)), 0.0f};
    }
    if (k < 1.0) return;
    finish(p, &car);
}

void VehicleEntry::finish(Player& p, VehicleBase* car) {
    phase_ = Phase::NONE;
    set_physics_process(false);
    release_pose(p);
    // The body is set on the exact end spot before collision is asked for, so it does not become
    // solid halfway out of the car.
    put(p, to_, p.world_yaw());
    p._defer_collision();
    if (car) {
        set_exception(p, *car, false);
        set_door(*car, false);
    }
    vehicle_.reset();
}

// --- helpers

void VehicleEntry::release_pose(Player& p) const {
    if (PlayerPose* pose = p.pose()) {
        pose->dip = 0.0f;
        pose->lean = glm::vec2(0.0f);
        pose->clear_targets();
    }
}

void VehicleEntry::set_exception(Player& p, VehicleBase& car, bool on) const {
    engine::physics::CharacterBody* body = p.body();
    if (!body || car.body().is_null()) return;
    if (on) {
        body->add_collision_exception(car.body());
    } else {
        body->remove_collision_exception(car.body());
    }
}

void VehicleEntry::set_door(VehicleBase& car, bool open) {
    // Cars without this child have no door to animate; the call then does nothing and the sequence
    // goes on.
    auto* state = dynamic_cast<CarBodyState*>(car.find_child("BodyState"));
    if (!state) return;
    if (open) {
        state->open_door();
    } else {
        state->close_door();
    }
}

// --- the camera glide, late in the frame

void VehicleEntry::blend_camera(double duration) {
    Player* p = player();
    engine::Camera3D* cam = p ? p->camera() : nullptr;
    if (!cam || !cam->is_inside_tree() || duration <= 0.0) return;
    // The start stays fixed in world space, while the end is worked out anew in each frame.
    glide_from_ = cam->global_transform();
    glide_duration_ = duration;
    glide_left_ = duration;
    set_process(true);
}

void VehicleEntry::_process(double delta) {
    if (glide_left_ <= 0.0) return;
    Player* p = player();
    engine::Camera3D* cam = p ? p->camera() : nullptr;
    engine::SpringArm3D* arm = p ? p->spring_arm() : nullptr;
    if (!cam || !arm) {
        glide_left_ = 0.0;
        return;
    }
    glide_left_ = std::max(0.0, glide_left_ - delta);
    // The place the spring arm would give the camera: its own transform moved along its local z by
    // the length left after a hit. Following it live means the glide ends there without a jump,
    // even if the player turned meanwhile.
    const engine::Transform3D natural = arm->global_transform() * engine::Transform3D{glm::mat3(1.0f), {0.0f, 0.0f, arm->hit_length()}};
    // With 0.125 s left of 0.5 s the linear share is 0.75, which smoothing turns into about 0.84.
    const float s = static_cast<float>(smooth(1.0 - glide_left_ / glide_duration_));
    const glm::quat a = glm::quat_cast(glide_from_.basis);
    const glm::quat b = glm::quat_cast(natural.basis);
    cam->set_global_transform({glm::mat3_cast(glm::slerp(a, b, s)), glm::mix(glide_from_.origin, natural.origin, s)});
}

}  // namespace game
