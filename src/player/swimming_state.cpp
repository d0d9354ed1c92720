/*
 * Steers a floating body from input and decides when it may leave the water. Each physics tick
 * blends the horizontal speed, derives the body angle from it, derives the rest height from that
 * angle, and only then moves the body. Afterwards it looks for a way out: first through a wall
 * being pushed against, then, if the body is no longer in water, through a nearby shore or the
 * ground below. The per-frame update adds only stroke roll, bob and clip speed, using the speed
 * ratio left by the physics tick.
 */
#include "src/player/swimming_state.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_player.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/character_body.h"
#include "src/player/player.h"
#include "src/player/player_ladder.h"
#include "src/player/player_state_machine.h"
#include "src/player/swim_motion.h"
#include "src/player/water_exit_rule.h"
#include "src/systems/water_zones.h"

namespace game {
namespace {

constexpr float UPRIGHT = 1.5707963f;
constexpr float PI = 3.14159265f;

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// A vector with almost no horizontal part gives zero instead of a division by nearly zero, as
// happens with the forward axis of a camera looking straight down.
glm::vec3 flat_unit(glm::vec3 v) {
    v.y = 0.0f;
    const float len = glm::length(v);
    return len > 1e-6f ? v / len : glm::vec3(0.0f);
}

const WaterMap* water_of(const Player& p) {
    const WaterZones* zones = p.tree() ? WaterZones::find(*p.tree()) : nullptr;
    return zones ? &zones->map() : nullptr;
}

}  // namespace

void SwimmingState::enter() {
    Player& p = player();
    time_ = 0.0;
    phase_ = 0.0f;
    cooldown_ = 0.0;
    // A plan left from an earlier exit must not be picked up by the next one.
    p.swim_exit_plan = {};
    const float fall = -p.velocity().y;
    angle_ = UPRIGHT;
    p.play_animation("swim", false, SwimMotion::ENTRY_BLEND);
    if (fall > SwimMotion::SPLASH_SPEED) {
        const glm::vec3 at(p.global_position().x, static_cast<float>(p.get_water_level()), p.global_position().z);
        (void)SwimMotion::splash(p, at, fall);
    }
}

void SwimmingState::exit() { player().reset_model_pose(); }

void SwimmingState::update(double delta) {
    Player& p = player();
    const bool sprint = engine::input::Input::is_action_pressed("sprint");
    const float speed = lerp(0.75f, sprint ? 1.35f : 1.0f, ratio_);
    if (engine::anim::AnimationPlayer* anim = p.anim_player()) anim->set_speed_scale(speed);
    const float stroke = std::max(p.swim_poses.stroke, 0.01f);
    // The phase wraps at 2 because the clip holds two strokes. Roll goes through one cycle per
    // clip, one side per stroke, while the bob goes through one cycle per stroke.
    phase_ = std::fmod(phase_ + static_cast<float>(delta) * speed / stroke, 2.0f);
    const float settled = std::clamp(static_cast<float>(time_) / SwimMotion::ENTRY_BLEND, 0.0f, 1.0f);
    p.model_roll = SwimMotion::ROLL_AMP * std::sin(PI * phase_) * lerp(0.4f, 1.0f, ratio_) * settled;
    p.model_lift = SwimMotion::BOB_AMP * std::sin(2.0f * PI * phase_) * settled;
}

glm::vec3 SwimmingState::swim_direction() const {
    const glm::vec2 input = Player::move_input();
    const engine::Node3D* pivot = player().camera_pivot();
    const glm::mat3 basis = pivot ? pivot->global_transform().basis : player().global_transform().basis;
    const glm::vec3 forward = flat_unit(-basis[2]);
    const glm::vec3 right = flat_unit(basis[0]);
    // Forward is negative input.y, hence the sign. Normalising again keeps diagonals from being
    // faster.
    return flat_unit(right * input.x + forward * -input.y);
}

void SwimmingState::physics_update(double delta) {
    Player& p = player();
    const float dt = static_cast<float>(delta);
    time_ += delta;
    cooldown_ -= delta;
    const glm::vec3 dir = swim_direction();
    const bool sprint = engine::input::Input::is_action_pressed("sprint");
    const float speed = sprint ? p.tuning.swim_sprint_speed : p.tuning.swim_speed;
    int vertical = 0;
    if (engine::input::Input::is_action_pressed("jump")) vertical = 1;
    // Tested second, so diving wins when both keys are held.
    if (engine::input::Input::is_action_pressed("crouch")) vertical = -1;
    glm::vec3 v = p.velocity();
    // The cap at 1 keeps a long tick from overshooting the wanted speed; at 60 ticks per second k
    // is 0.05.
    const float k = std::min(1.0f, 3.0f * dt);
    v.x += (dir.x * speed - v.x) * k;
    v.z += (dir.z * speed - v.z) * k;
    ratio_ = std::clamp(std::hypot(v.x, v.z) / std::max(p.tuning.swim_speed, 0.01f), 0.0f, 1.0f);
    angle_ += (SwimMotion::target_angle(ratio_, sprint, v.y) - angle_) * std::min(1.0f, SwimMotion::ANGLE_RATE * dt);
    const float settle = std::clamp(static_cast<float>(time_) / SwimMotion::ENTRY_BLEND, 0.0f, 1.0f);
    // Pitch is what must be added to the tilt the pose already has. On entry that pose counts as
    // upright, so the pitch starts near zero; over ENTRY_BLEND the reference moves to the swim
    // clip's own angle.
    p.model_pitch = angle_ - lerp(UPRIGHT, p.swim_poses.angle, settle);
    const double level = p.get_water_level();
    const double rest = SwimMotion::swim_origin_y(level, p.swim_poses, angle_);
    v.y = SwimMotion::vertical_velocity(static_cast<float>(p.global_position().y - rest), v.y, vertical, dt);
    p.set_velocity(v);
    p.move_and_slide(delta);
    SwimMotion::keep_camera_above(p, level);
    const WaterMap* water = water_of(p);
    if (!water) return;
    // True means another state has taken over, so nothing more may be decided here in this tick.
    if (wall_push(*water, dir)) return;
    if (!p.is_in_water()) out_of_deep_water(*water, dir);
}

bool SwimmingState::wall_push(const WaterMap& water, glm::vec3 dir) {
    Player& p = player();
    const engine::physics::CharacterBody* body = p.body();
    if (glm::length(dir) <= 0.1f || !body || !body->is_on_wall() || cooldown_ > 0.0) return false;
    glm::vec3 n = body->wall_normal();
    n.y = 0.0f;
    if (glm::length(n) <= 0.1f) return false;
    const glm::vec3 into = -glm::normalize(n);
    // The input must point within 60 degrees of straight into the wall; sliding along it does not
    // start a search.
    if (glm::dot(dir, into) <= 0.5f) return false;
    const std::optional<QuayEdge> edge =
        SwimMotion::find_quay_edge(water, glm::dvec3(p.global_position()), glm::dvec3(into), SwimMotion::EDGE_REACH);
    if (!edge) {
        cooldown_ = EDGE_COOLDOWN;
        return false;
    }
    if (leavable(water, *edge)) {
        start_exit(SwimMotion::plan_exit(p.swim_poses, *edge));
        return true;
    }
    // Reached when the wall cannot be climbed. The wait limits how often the search and the ladder
    // check repeat while the swimmer keeps pushing.
    cooldown_ = EDGE_COOLDOWN;
    bool climbed = false;
    too_high(*edge, &climbed);
    return climbed;
}

// Without input the search goes the way the player faces. Unlike in wall_push(), it is not held
// back by the cooldown, which here limits only the too_high() call.
void SwimmingState::out_of_deep_water(const WaterMap& water, glm::vec3 dir) {
    Player& p = player();
    const glm::vec3 ahead = glm::length(dir) > 0.1f ? dir : p.forward();
    const std::optional<QuayEdge> edge =
        SwimMotion::find_quay_edge(water, glm::dvec3(p.global_position()), glm::dvec3(ahead), SwimMotion::EDGE_REACH);
    if (!edge) {
        const SwimExitPlan here = SwimMotion::plan_wade_here(p);
        // With the water at 0, ground at -0.5 m counts as shallow and ground at -0.9 m does not.
        const bool shallow = here.top > here.level - SwimMotion::WADE_DEPTH;
        if (shallow && WaterExitRule::leavable(water, here.edge, here.normal, here.top, here.level) && !high_wall_near(water)) {
            start_exit(here);
        }
        return;
    }
    if (leavable(water, *edge)) {
        start_exit(SwimMotion::plan_exit(p.swim_poses, *edge));
        return;
    }
    if (cooldown_ <= 0.0) {
        cooldown_ = EDGE_COOLDOWN;
        too_high(*edge, nullptr);
    }
}

bool SwimmingState::leavable(const WaterMap& water, const QuayEdge& edge) const {
    return WaterExitRule::leavable(water, edge.point, edge.normal, edge.top, edge.level);
}

// Searches eight directions, 45 degrees apart, out to 5.5 m. One shore that may not be left is
// enough to refuse wading out on the spot, even if other shores are low.
bool SwimmingState::high_wall_near(const WaterMap& water) const {
    const glm::dvec3 from(player().global_position());
    for (int k = 0; k < 8; ++k) {
        const double a = k * PI / 4.0;
        const std::optional<QuayEdge> edge = SwimMotion::find_quay_edge(
            water, from, {std::cos(a), 0.0, std::sin(a)}, SwimMotion::EDGE_REACH + SURVEY_EXTRA);
        if (edge && !leavable(water, *edge)) return true;
    }
    return false;
}

void SwimmingState::start_exit(SwimExitPlan plan) {
    Player& p = player();
    // Must be read before the state change, because exit() resets the model pose; "SwimExit"
    // starts from this pitch so the body does not snap. The plan likewise has to be on the player
    // before "SwimExit" is entered.
    plan.start_pitch = p.model_pitch;
    p.swim_exit_plan = plan;
    machine().change_state("SwimExit");
}

// Passes the wall to the ladder and reports whether it took over; a player without a ladder counts
// as not started, and `climbed` may be null.
void SwimmingState::too_high(const QuayEdge& edge, bool* climbed) {
    PlayerLadder* ladder = player().ladder();
    const bool started = ladder && ladder->wall_too_high(edge);
    if (climbed) *climbed = started;
}

}  // namespace game
