/*
 * Moves the player out of the water along a precomputed path instead of by simulation: each
 * physics tick turns the time in the current phase into a fraction 0..1, and that phase's method
 * writes position, heading and pitch from it. A hoist runs approach, an optional climb, then the
 * hoist itself; a wade is a single phase. The phase methods share plan_, copied from the player on
 * entry, and the clock time_, which set_phase() restarts. The last phase ends in finish(), which
 * hands over to "Idle".
 */
#include "src/player/swim_exit_state.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_player.h"
#include "src/player/player.h"
#include "src/player/player_state_machine.h"
#include "src/player/swim_motion.h"

namespace game {
namespace {

constexpr double PI = 3.14159265358979;

double smooth(double a, double b, double u) {
    const double t = std::clamp((u - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// The remainder folds the difference into -PI..PI, so the body turns the short way: from 3.0 to
// -3.0 the raw difference of -6.0 becomes about +0.28.
double angle_lerp(double from, double to, double t) {
    const double d = std::remainder(to - from, 2.0 * PI);
    return from + d * t;
}

// Runs up to `length` and back down, repeating: with length 1, t = 0.7 gives 0.7 and t = 1.5 gives
// 0.5. It expects t of zero or more.
double pingpong(double t, double length) {
    const double m = std::fmod(t, 2.0 * length);
    return m <= length ? m : 2.0 * length - m;
}

}  // namespace

void SwimExitState::enter() {
    Player& p = player();
    plan_ = p.swim_exit_plan.empty() ? SwimMotion::plan_wade_here(p) : p.swim_exit_plan;
    start_ = glm::dvec3(p.global_position());
    start_yaw_ = yaw_ = p.world_yaw();
    start_pitch_ = plan_.start_pitch;
    p.model_pitch = start_pitch_;
    p.set_velocity(glm::vec3(0.0f));
    // The path crosses the quay edge, so the mask stays 0 until exit() restores FOOT_MASK.
    p.set_body_mask(0);
    time_ = 0.0;
    approach_ = 1.0;
    climb_ = 0.0;
    if (plan_.kind == SwimExitPlan::Kind::HOIST) {
        phase_ = Phase::APPROACH;
        p.play_animation("swim_exit", true, 0.4);
        if (engine::anim::AnimationPlayer* anim = p.anim_player()) anim->set_speed_scale(SwimMotion::EXIT_ANIM_SPEED);
        // The approach lasts exactly until the sped-up clip reaches the hanging pose: 2.4 s into
        // the clip at speed 1.25 is 1.92 s.
        approach_ = p.swim_poses.hang_start / SwimMotion::EXIT_ANIM_SPEED;
        climb_ = std::max(0.0, plan_.hang.y - plan_.reach_y) / SwimMotion::CLIMB_SPEED;
    } else {
        phase_ = Phase::WADE;
        p.play_animation("walk", false, 0.5);
    }
}

void SwimExitState::exit() {
    Player& p = player();
    p.set_body_mask(Player::FOOT_MASK);
    p.reset_model_pose();
    p.swim_exit_plan = {};
}

void SwimExitState::physics_update(double delta) {
    time_ += delta;
    const auto u_of = [&](double duration) { return duration > 0.0 ? std::clamp(time_ / duration, 0.0, 1.0) : 1.0; };
    switch (phase_) {
        case Phase::APPROACH: approach(u_of(approach_)); break;
        case Phase::CLIMB: climb(u_of(climb_)); break;
        case Phase::HOIST: hoist(u_of(SwimMotion::HOIST_TIME)); break;
        case Phase::WADE: wade(u_of(SwimMotion::WADE_TIME)); break;
    }
    // finish() may just have changed the state, and the camera is then no longer this state's to
    // limit.
    if (player().get_current_state() != "SwimExit") return;
    const double level = plan_.empty() ? player().get_water_level() : plan_.level;
    SwimMotion::keep_camera_above(player(), level);
}

void SwimExitState::set_phase(Phase phase) {
    phase_ = phase;
    time_ = 0.0;
    engine::anim::AnimationPlayer* anim = player().anim_player();
    // The clip is frozen here because climb() picks its frames by seeking.
    if (phase == Phase::CLIMB && anim) anim->set_speed_scale(0.0);
    if (phase == Phase::HOIST) {
        if (anim) anim->set_speed_scale(1.0);
        player().play_animation("idle", false, 0.7);
    }
}

void SwimExitState::place(glm::dvec3 position, double yaw) {
    yaw_ = yaw;
    player().set_global_transform(
        {engine::Transform3D::yaw_basis(static_cast<float>(yaw)), glm::vec3(position)});
    player().set_velocity(glm::vec3(0.0f));
}

void SwimExitState::approach(double u) {
    Player& p = player();
    const double b = std::clamp(time_ / 0.4, 0.0, 1.0);
    p.model_pitch = static_cast<float>(start_pitch_ * (1.0 - b));
    const double s = smooth(0.0, 1.0, u);
    glm::dvec3 pos(lerp(start_.x, plan_.hang.x, s), 0.0, lerp(start_.z, plan_.hang.z, s));
    // Two blends are stacked: the first 0.4 s bring the body to the height where the clip's neck
    // meets the water, and from a quarter of the phase on it rises towards reach_y.
    pos.y = lerp(lerp(start_.y, plan_.water_y, b), plan_.reach_y, smooth(0.25, 1.0, u));
    place(pos, angle_lerp(start_yaw_, plan_.yaw, smooth(0.0, 0.6, u)));
    // A climb of 0.02 s or less, about 2 cm of rise, is skipped.
    if (u >= 1.0) set_phase(climb_ > 0.02 ? Phase::CLIMB : Phase::HOIST);
}

void SwimExitState::climb(double u) {
    const double rise = plan_.hang.y - plan_.reach_y;
    // The rise is split into equal pulls, each eased on its own. A rise of 1.0 m gives 3 steps; at
    // u = 0.4, k is 1.2, so one step is done and the second is eased to 0.104, which makes f about
    // 0.37.
    const int steps = std::max(1, static_cast<int>(std::ceil(rise / SwimMotion::CLIMB_STEP)));
    const double k = u * steps;
    const double f = u < 1.0 ? (std::floor(k) + smooth(0.0, 1.0, k - std::floor(k))) / steps : 1.0;
    place({plan_.hang.x, lerp(plan_.reach_y, plan_.hang.y, f), plan_.hang.z}, plan_.yaw);
    if (engine::anim::AnimationPlayer* anim = player().anim_player()) {
        const SwimPoses& poses = player().swim_poses;
        // The hanging part of the clip plays forwards for 2 s and backwards for 2 s, so it never
        // jumps at a loop point.
        anim->seek(lerp(poses.hang_start, poses.hang_end, pingpong(time_ * 0.5, 1.0)), true);
    }
    if (u >= 1.0) set_phase(Phase::HOIST);
}

void SwimExitState::hoist(double u) {
    const double s = smooth(0.3, 1.0, u);
    glm::dvec3 pos(lerp(plan_.hang.x, plan_.stand.x, s), 0.0, lerp(plan_.hang.z, plan_.stand.z, s));
    // Height is complete at 0.65 of the phase while the move inland starts only at 0.3, so the
    // body gets up before it goes over the edge.
    pos.y = lerp(plan_.hang.y, plan_.stand.y, smooth(0.0, 0.65, u));
    player().model_pitch = static_cast<float>(-SwimMotion::HOIST_LEAN * std::sin(PI * u));
    place(pos, plan_.yaw);
    if (u >= 1.0) finish();
}

void SwimExitState::wade(double u) {
    const double s = smooth(0.0, 1.0, u);
    place(start_ + (plan_.stand - start_) * s, angle_lerp(start_yaw_, plan_.yaw, smooth(0.0, 0.5, u)));
    player().model_pitch = static_cast<float>(start_pitch_ * (1.0 - smooth(0.0, 0.6, u)));
    if (u >= 1.0) finish();
}

void SwimExitState::finish() {
    place(plan_.stand + glm::dvec3(0.0, 0.02, 0.0), yaw_);
    machine().change_state("Idle");
}

}  // namespace game
