// The theft itself: the walk to the driver's window, the blow on the glass, the door, the wheel.

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animation_player.h"
#include "engine/anim/two_bone_ik.h"
#include "engine/physics/character_body.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/player_pose.h"
#include "src/player/vehicle_entry.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

// Brings an angle into -π to π, so a turn takes the short way round: 350° becomes -10°.
double wrap(double a) { return std::remainder(a, 2.0 * PI); }
// Eases from 0 to 1 with no speed at either end. The two edges must differ, as their distance is
// the divisor.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The window's centre in the car's frame. A car without a "DriverWindow" node gets a point on its
// +x side, 1 m up and level with the seat.
glm::vec3 window_local(const VehicleBase& car) {
    if (const auto* w = dynamic_cast<const engine::Node3D*>(car.find_child("DriverWindow", true))) {
        return car.global_transform().inverse().xform(w->global_position());
    }
    const glm::vec3 seat = VehicleEntry::seat_local(car);
    return {VehicleEntry::half_size(car).x, 1.0f, seat.z};
}

glm::vec3 window_world(const VehicleBase& car) { return car.global_transform().xform(window_local(car)); }

}  // namespace

engine::Transform3D CarTheft::stand_transform(const VehicleBase& car) {
    const glm::vec3 w = window_local(car);
    const glm::vec3 at = car.global_transform().xform({w.x + STAND_OUT, 0.0f, w.z});
    // The thief looks along the car's -x, flattened so that a tilted car does not tilt him; if
    // nothing horizontal is left, -z stands in. Yaw 0 faces -z, so for an unturned car atan2(1, 0)
    // gives 90°, which faces -x.
    glm::vec3 facing = -car.global_transform().basis[0];
    facing.y = 0.0f;
    facing = glm::length(facing) > 1e-6f ? glm::normalize(facing) : glm::vec3(0.0f, 0.0f, -1.0f);
    return {engine::Transform3D::yaw_basis(static_cast<float>(std::atan2(-facing.x, -facing.z))), at};
}

std::vector<glm::vec3> CarTheft::route_to(const VehicleBase& car, glm::vec3 from, glm::vec3 to) {
    const glm::vec3 local = car.global_transform().inverse().xform(from);
    const std::vector<glm::vec3> way =
        VehicleEntry::path_to_door(VehicleEntry::half_size(car), VehicleEntry::door_point(car, 1), local, 1);
    std::vector<glm::vec3> route;
    route.reserve(way.size() + 1);
    route.push_back(from);
    const float n = static_cast<float>(way.size());
    // The last point of the way is dropped for the exact `to`. With three points the first two are
    // raised by 1/3 and 2/3 of the height difference, and `to` completes it.
    for (size_t i = 0; i + 1 < way.size(); ++i) {
        glm::vec3 p = car.global_transform().xform(way[i]);
        p.y = from.y + (to.y - from.y) * (static_cast<float>(i) + 1.0f) / n;
        route.push_back(p);
    }
    route.push_back(to);
    return route;
}

glm::vec3 CarTheft::along(std::span<const glm::vec3> points, double k) {
    if (points.empty()) return glm::vec3(0.0f);
    double total = 0.0;
    for (size_t i = 1; i < points.size(); ++i) total += glm::length(points[i] - points[i - 1]);
    double left = std::clamp(k, 0.0, 1.0) * total;
    for (size_t i = 1; i < points.size(); ++i) {
        const double seg = glm::length(points[i] - points[i - 1]);
        // For segments of 1 m and 3 m, k = 0.5 leaves 2 m to go: the first uses up 1 m and the
        // point lies a third along the second. The test on `seg` avoids 0/0 where points coincide.
        if (left <= seg && seg > 0.0) return glm::mix(points[i - 1], points[i], static_cast<float>(left / seg));
        left -= seg;
    }
    return points.back();
}

void CarTheft::start(VehicleBase& car) {
    Player* p = player();
    if (!p) return;
    vehicle_ = engine::ObjectRef<VehicleBase>(&car);
    auto* state = dynamic_cast<CarBodyState*>(car.find_child(CarBodyState::NODE_NAME));
    body_state_ = engine::ObjectRef<CarBodyState>(state);
    active_ = true;
    t_ = 0.0;
    // Only closed glass is struck. With the glass already open, or no body state to ask, the door
    // opens at 0.25 instead of 0.8.
    strike_ = state && state->window() == Glass::CLOSED;
    broke_ = opened_ = posing_ = false;
    open_at_ = strike_ ? OPEN_AFTER_BREAK : OPEN_WINDOW_DOWN;
    start_ = p->global_transform();
    stand_ = stand_transform(car);
    route_ = route_to(car, start_.origin, stand_.origin);
    double length = 0.0;
    for (size_t i = 1; i < route_.size(); ++i) length += glm::length(route_[i] - route_[i - 1]);
    // A 5 m route takes 1 s at PLACE_SPEED; one of 1 m would take 0.2 s and is held to PLACE_TIME.
    place_time_ = std::max(PLACE_TIME, length / PLACE_SPEED);
    // The body is about to be moved right up against the car, so the two must not collide
    // meanwhile. Both ways out, cancel() and the end of theft_step(), lift the exception again.
    set_exception(*p, car, true);
    p->set_velocity(glm::vec3(0.0f));
    p->play_animation("idle");
    clear_prompt();
}

void CarTheft::cancel() {
    if (!active_) return;
    active_ = false;
    if (Player* p = player()) {
        // The pose and the exception are undone before the references are dropped, since
        // set_exception() needs the car.
        end_pose(*p);
        if (VehicleBase* car = vehicle_.get()) set_exception(*p, *car, false);
    }
    vehicle_.reset();
    body_state_.reset();
}

void CarTheft::theft_step(double delta) {
    Player* p = player();
    VehicleBase* car = vehicle_.get();
    if (!p || !car) {
        cancel();
        return;
    }
    // The clock is slowed during the walk, so the later beats keep their fixed times. A walk of 1
    // s runs it at a quarter speed; it reads 0.25 on arrival, and the blow at 0.5 follows 0.25 s
    // later.
    t_ += delta * (t_ < PLACE_TIME ? PLACE_TIME / place_time_ : 1.0);
    const double k = smoothstep(0.0, 1.0, std::clamp(t_ / PLACE_TIME, 0.0, 1.0));
    const double yaw = start_.yaw() + wrap(stand_.yaw() - start_.yaw()) * k;
    // Written on each step, also after the walk, when k stays at 1 and holds the player at the
    // window.
    p->set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(yaw)), along(route_, k)});
    if (place_time_ > 1.5 * PLACE_TIME) p->play_animation(t_ < PLACE_TIME ? "walk" : "idle", false, 0.12);
    if (strike_ && t_ >= PLACE_TIME && t_ <= RETRACT_END) {
        strike_pose(*p, *car);
    } else if (posing_) {
        end_pose(*p);
    }
    CarBodyState* state = body_state_.get();
    // Each event has a flag to fire once, and the glass is tested before the door, so a long frame
    // that passes both times keeps their order. With closed glass the blow falls at 0.5, the door
    // opens at 0.8 and the player enters at 1.15.
    if (strike_ && !broke_ && t_ >= IMPACT) {
        broke_ = true;
        if (state) state->break_window();
    }
    if (!opened_ && t_ >= open_at_) {
        opened_ = true;
        if (state) state->open_door();
    }
    if (t_ < open_at_ + ENTER_DELAY) return;
    // Cleared before enter_vehicle(), so that code reached from there sees no theft under way and
    // a cancel() returns at once. The collision exception lasts until the player is in.
    active_ = false;
    vehicle_.reset();
    end_pose(*p);
    p->enter_vehicle(*car);
    set_exception(*p, *car, false);
    if (state) state->close_door();
    body_state_.reset();
}

void CarTheft::strike_pose(Player& p, VehicleBase& car) {
    engine::Skeleton3D* sk = p.skeleton();
    if (!sk) return;
    const std::string prefix(PlayerPose::PREFIX);
    const int arm = sk->find_bone(prefix + "RightArm");
    const int fore = sk->find_bone(prefix + "RightForeArm");
    const int hand = sk->find_bone(prefix + "RightHand");
    // Without the three arm bones the blow is simply not shown; theft_step() still breaks the
    // glass on time.
    if (arm < 0 || hand < 0 || fore < 0) return;
    if (!posing_) {
        // On the first posed frame the animation is paused, so it does not work against the arm,
        // and the hand's place is noted before the arm is bent. Kept in skeleton space, it remains
        // valid if the player moves.
        posing_ = true;
        if (engine::anim::AnimationPlayer* anim = p.anim_player()) anim->pause();
        hand_rest_ = sk->bone_global_pose(hand).origin;
    }
    const engine::Transform3D skw = sk->global_transform();
    const engine::Transform3D to_sk = skw.inverse();
    const glm::vec3 shoulder = skw.xform(sk->bone_global_pose(arm).origin);
    const glm::vec3 glass = window_world(car);
    glm::vec3 fwd = glass - shoulder;
    fwd.y = 0.0f;
    fwd = glm::length(fwd) > 1e-6f ? glm::normalize(fwd) : p.forward();
    const glm::vec3 right = p.right();
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 chamber = shoulder - 0.12f * fwd + 0.08f * right - 0.05f * up;
    const glm::vec3 rest = skw.xform(hand_rest_);
    glm::vec3 target;
    // Each phase starts where the one before ends, so the hand does not jump. The squared fraction
    // makes the blow gather speed: at 0.46 it is halfway in time but only a quarter of the way to
    // the glass.
    if (t_ < WINDUP_END) {
        target = glm::mix(rest, chamber, static_cast<float>(smoothstep(PLACE_TIME, WINDUP_END, t_)));
    } else if (t_ < IMPACT) {
        const double s = (t_ - WINDUP_END) / (IMPACT - WINDUP_END);
        target = glm::mix(chamber, glass, static_cast<float>(s * s));
    } else {
        target = glm::mix(glass, rest, static_cast<float>(smoothstep(IMPACT, RETRACT_END, t_)));
    }
    engine::anim::TwoBoneGoal goal;
    // The target is a point and takes the full transform; the pole is a direction, so only the
    // basis applies.
    goal.target = to_sk.xform(target);
    goal.pole = to_sk.basis * (0.8f * right - 0.5f * up);
    goal.end = engine::anim::EndRotation::follow;
    (void)engine::anim::pose_two_bone(*sk, arm, fore, hand, goal);
}

void CarTheft::end_pose(Player& p) {
    // Does nothing unless a pose is held, so callers need not check, and an animation this code
    // did not pause is not restarted.
    if (!posing_) return;
    posing_ = false;
    if (engine::anim::AnimationPlayer* anim = p.anim_player()) anim->play();
}

void CarTheft::set_exception(Player& p, VehicleBase& car, bool on) {
    engine::physics::CharacterBody* body = p.body();
    if (!body || car.body().is_null()) return;
    if (on) {
        body->add_collision_exception(car.body());
    } else {
        body->remove_collision_exception(car.body());
    }
}

// start() needs this because no prompt is decided during a theft, and the old one would stay on
// screen.
void CarTheft::clear_prompt() {
    action_.clear();
    if (hint_text_.empty()) return;
    hint_text_.clear();
    hint_changed.emit(hint_text_);
}

}  // namespace game
