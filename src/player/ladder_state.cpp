/*
 * Carries the player along a ladder by setting his transform outright each tick. enter reads the
 * plan, fixes the height limits and the facing, and takes the body out of collision;
 * physics_update then runs one phase function, from REACH to CLIMB and, at the top, OVER. REACH
 * and OVER blend from start_ over time_, so both must be set before either begins. exit gives the
 * collision mask back and tells the ladder node.
 */
#include "src/player/ladder_state.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "src/player/ladder_pose.h"
#include "src/player/player.h"
#include "src/player/player_ladder.h"
#include "src/player/player_state_machine.h"
#include "src/player/swim_motion.h"
#include "src/systems/quay_ladder_view.h"

namespace game {
namespace {

constexpr double PI = 3.14159265358979;
constexpr double SURFACE_LINE = 0.5;  // m under the water level where the feet cross the surface

double smooth(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// The difference is brought within half a turn first, so the body takes the short way: from 3.0 to
// -3.0 rad it turns by 0.28, not by -6.0.
double angle_lerp(double from, double to, double t) { return from + std::remainder(to - from, 2.0 * PI) * t; }

}  // namespace

void LadderState::enter() {
    Player& p = player();
    active_ = false;
    const PlayerLadder* node = p.ladder();
    if (!node || !node->plan) {
        machine().change_state("Idle");
        return;
    }
    active_ = true;
    ladder_ = node->plan->ladder;
    up_ = node->plan->up;
    frame_ = QuayLadderView::ladder_transform(ladder_);
    const glm::vec3 z = frame_.basis[2];
    toward_ = -glm::dvec3(z.x, 0.0, z.z);
    // A yaw of zero looks along -z, hence the two minus signs: a wall toward +x gives -PI / 2.
    facing_ = std::atan2(-toward_.x, -toward_.z);
    low_ = ladder_.level - WATER_FEET;
    high_ = ladder_.top - TOP_FEET;
    stand_ = SwimMotion::_stand_point(glm::dvec3(frame_.origin) + toward_ * STAND_BACK, ladder_.top);
    start_ = glm::dvec3(p.global_position());
    start_yaw_ = p.world_yaw();
    feet_y_ = up_ ? low_ : high_;
    // The rung and the water side start out matching the starting height, so that climbing reports
    // only changes from there.
    rung_ = static_cast<int>(std::floor((ladder_.top - feet_y_) / QuayLadderView::RUNG_STEP));
    in_water_ = up_;
    time_ = 0.0;
    phase_ = Phase::REACH;
    p.set_velocity(glm::vec3(0.0f));
    p.set_body_mask(0);
    p.reset_model_pose();
    p.play_animation("idle", false, 0.3);
}

void LadderState::exit() {
    Player& p = player();
    p.set_body_mask(Player::FOOT_MASK);
    LadderPose::release(p);
    if (PlayerLadder* node = p.ladder()) node->finished();
}

glm::vec3 LadderState::on_ladder(double y) const {
    glm::vec3 at = frame_.xform({0.0f, 0.0f, static_cast<float>(QuayLadderView::OFF_WALL + LadderPose::BODY_OFF)});
    at.y = static_cast<float>(y);
    return at;
}

void LadderState::place(glm::dvec3 position, double yaw) {
    player().set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(yaw)), glm::vec3(position)});
    player().set_velocity(glm::vec3(0.0f));
}

void LadderState::physics_update(double delta) {
    if (!active_) return;
    time_ += delta;
    switch (phase_) {
        case Phase::REACH: reach(delta); break;
        case Phase::CLIMB: climb(delta); break;
        case Phase::OVER: over(delta); break;
    }
}

void LadderState::reach(double) {
    const double k = std::clamp(time_ / (up_ ? REACH_TIME : TURN_TIME), 0.0, 1.0);
    const glm::dvec3 target(on_ladder(feet_y_));
    const double s = smooth(0.0, 1.0, k);
    glm::dvec3 pos(lerp(start_.x, target.x, s), 0.0, lerp(start_.z, target.z, s));
    // Coming from the quay, the height holds until 45% of the turn, about 0.5 s in, so the body is
    // moving out over the edge before it sinks; from the water it rises along with the approach.
    pos.y = lerp(start_.y, feet_y_, up_ ? s : smooth(0.45, 1.0, k));
    place(pos, angle_lerp(start_yaw_, facing_, smooth(0.0, 0.7, k)));
    LadderPose::apply(player(), pos.y, ladder_.top, pos.y, static_cast<float>(smooth(0.3, 1.0, k)));
    if (k >= 1.0) {
        phase_ = Phase::CLIMB;
        time_ = 0.0;
        if (PlayerLadder* node = player().ladder()) node->grabbed.emit(ladder_, up_);
    }
}

void LadderState::climb(double delta) {
    Player& p = player();
    if (p.jump_buffer_timer > 0.0f) {
        // The press is used up here so that the next state does not act on it again.
        p.jump_buffer_timer = 0.0f;
        const glm::vec3 away = frame_.basis[2];
        p.change_state("Fall");
        // Set after the state change, so that nothing done while changing states can replace the
        // push away from the wall.
        p.set_velocity(glm::vec3(away.x, 0.0f, away.z) * static_cast<float>(LET_GO_SPEED));
        return;
    }
    const float push = engine::input::Input::get_axis("move_back", "move_forward");
    if (std::abs(push) > PUSH_MIN) {
        feet_y_ += (push > 0.0f ? CLIMB_SPEED : -DOWN_SPEED) * delta;
        feet_y_ = std::clamp(feet_y_, low_, high_);
    }
    place(glm::dvec3(on_ladder(feet_y_)), facing_);
    LadderPose::apply(p, feet_y_, ladder_.top, feet_y_, 1.0f);
    PlayerLadder* node = p.ladder();
    const int rung = static_cast<int>(std::floor((ladder_.top - feet_y_) / QuayLadderView::RUNG_STEP));
    if (rung != rung_) {
        rung_ = rung;
        if (node) node->rung_stepped.emit(feet_y_ - ladder_.level);
    }
    const bool out = feet_y_ > ladder_.level - SURFACE_LINE;
    // True only on the tick the side changes, as in_water_ still holds the old side. With the
    // water at 0, climbing past -0.5 reports one crossing, with out true.
    if (out == in_water_) {
        in_water_ = !out;
        const glm::vec3 pos = p.global_position();
        if (node) node->surface_crossed.emit(glm::vec3(pos.x, static_cast<float>(ladder_.level), pos.z), out);
    }
    if (push > PUSH_MIN && feet_y_ >= high_ - 0.001) {
        phase_ = Phase::OVER;
        time_ = 0.0;
        // over blends from here; until now start_ held where the reach began.
        start_ = glm::dvec3(p.global_position());
    } else if (push < -PUSH_MIN && feet_y_ <= low_ + 0.001) {
        p.change_state("Swimming");
    }
}

void LadderState::over(double) {
    const double k = std::clamp(time_ / OVER_TIME, 0.0, 1.0);
    const double s = smooth(0.3, 1.0, k);
    glm::dvec3 pos(lerp(start_.x, stand_.x, s), 0.0, lerp(start_.z, stand_.z, s));
    // The body rises ahead of its move inland, to clear the edge: 0.3 s in it has not moved
    // forward yet but has made 44% of the rise.
    pos.y = lerp(start_.y, stand_.y, smooth(0.0, 0.65, k));
    place(pos, facing_);
    LadderPose::apply(player(), lerp(high_, ladder_.top, smooth(0.0, 0.65, k)), ladder_.top, pos.y,
                      static_cast<float>(1.0 - smooth(0.35, 0.85, k)));
    if (k >= 1.0) {
        player().change_state("Idle");
        player().set_velocity(glm::vec3(toward_) * static_cast<float>(STEP_ON));
    }
}

}  // namespace game
