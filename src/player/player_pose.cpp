/*
 * Reshapes the animated skeleton once per pass, working in skeleton space throughout. A pass
 * measures the transform from the player to the skeleton, records where the animation put the
 * feet, eases the ground offsets, lowers the hips, bends the spine, pitches the neck, and then
 * solves legs and hands. That order matters: the legs bring the feet back to the recorded places
 * after the hips have moved, and the hands start from the already bent chest. Bone indices are
 * looked up on the first pass after entering the tree, and a negative index makes the step that
 * needs it skip that bone.
 */
#include "src/player/player_pose.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/two_bone_ik.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/skeleton3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/player.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;

// The order must match the enum Bone, because find_bones stores each result at the same position.
// Inserting a name in one list alone would shift the bones after it.
constexpr std::array<std::string_view, 18> BONE_NAMES{
    "Hips",     "Spine",   "Spine1",   "Spine2",    "Neck",        "Head",     "LeftUpLeg",    "LeftLeg",   "LeftFoot",
    "RightUpLeg", "RightLeg", "RightFoot", "LeftArm", "LeftForeArm", "LeftHand", "RightArm", "RightForeArm", "RightHand"};

// Normalising lets callers pass basis columns that carry a scale. The axis must not be zero.
glm::quat about(glm::vec3 axis, float angle) { return glm::angleAxis(angle, glm::normalize(axis)); }

}  // namespace

// Filled with -1 because 0 would pass the "found" tests and address a real bone.
PlayerPose::PlayerPose(engine::Node3D* player) : SkeletonModifier3D(NODE_NAME), player_(player) { bones_.fill(-1); }

std::optional<Limb> PlayerPose::limb_named(std::string_view name) {
    if (name == "LeftHand") return Limb::left_hand;
    if (name == "RightHand") return Limb::right_hand;
    if (name == "LeftFoot") return Limb::left_foot;
    if (name == "RightFoot") return Limb::right_foot;
    return std::nullopt;
}

// A target stays in force over later frames until it is replaced, removed by a tiny weight or
// cleared; the pass itself never drops it.
void PlayerPose::set_target(Limb limb, glm::vec3 pos, float weight, glm::vec3 pole) {
    if (weight <= 0.001f) {
        targets_[index(limb)].reset();
        return;
    }
    targets_[index(limb)] = PoseTarget{pos, std::min(weight, 1.0f), pole};
}

void PlayerPose::clear_targets() {
    for (auto& t : targets_) t.reset();
}

// Foot offsets jump to zero here instead of easing. Breath, foot_ik and the last tips keep their
// values.
void PlayerPose::reset() {
    dip = 0.0f;
    lean = glm::vec2(0.0f);
    twist = 0.0f;
    head_pitch = 0.0f;
    clear_targets();
    foot_offset_ = glm::vec2(0.0f);
}

// Forces a new lookup on the next pass, since old indices may not fit the skeleton the node is now
// under.
void PlayerPose::_enter_tree() {
    Node::_enter_tree();
    bones_found_ = false;
}

// Looks up names such as "mixamorig_Hips". The flag is set even if some bones are missing, so the
// search is not repeated in each pass.
void PlayerPose::find_bones(const engine::Skeleton3D& skeleton) {
    for (size_t i = 0; i < BONE_NAMES.size(); ++i) {
        std::string full(PREFIX);
        full += BONE_NAMES[i];
        bones_[i] = skeleton.find_bone(full);
    }
    bones_found_ = true;
}

void PlayerPose::_process_modification(engine::Skeleton3D& skeleton, double delta) {
    engine::Node3D* player = player_.get();
    if (!player) return;
    if (!bones_found_) find_bones(skeleton);
    // Without hips nothing is changed, and last_tip keeps its previous values.
    if (bones_[HIPS] < 0) return;
    time_ += delta;
    // The player's local space seen from the skeleton.
    const engine::Transform3D to_sk = skeleton.global_transform().inverse() * player->global_transform();
    to_sk_basis_ = to_sk.basis;
    to_sk_origin_ = to_sk.origin;
    const glm::vec3 up = glm::normalize(to_sk.basis * glm::vec3(0, 1, 0));
    // Must run before the hips and spine move: leg_step uses these poses as its goals.
    for (int side = 0; side < 2; ++side) {
        const int foot = bones_[side == 0 ? L_FOOT : R_FOOT];
        animated_feet_[static_cast<size_t>(side)] = foot >= 0 ? skeleton.bone_global_pose(foot) : engine::Transform3D{};
    }
    // Share of the remaining distance covered this frame: at 60 frames a second about 14/60 =
    // 0.23. The cap at 1 stops a frame longer than about 0.07 s from overshooting.
    const float k = std::min(1.0f, static_cast<float>(delta) * FOOT_SMOOTH);
    feet_step(skeleton, k);
    // The hips sink as far as the lower foot needs, so that its leg can reach. With a dip of 0.05
    // and offsets of -0.2 and 0.1 the drop is 0.25; offsets above zero never raise the hips.
    const float drop = dip + std::max(0.0f, -std::min(foot_offset_.x, foot_offset_.y));
    if (drop > 0.001f) {
        engine::Transform3D hips = skeleton.bone_global_pose(bones_[HIPS]);
        hips.origin -= up * drop;
        skeleton.set_bone_global_pose(bones_[HIPS], hips);
    }
    spine_step(skeleton, to_sk.basis);
    // Added on top of the neck's counter-turn from spine_step, so it has to come after it.
    if (std::abs(head_pitch) >= 0.0001f && bones_[NECK] >= 0) {
        engine::Transform3D neck = skeleton.bone_global_pose(bones_[NECK]);
        neck.basis = glm::mat3_cast(about(to_sk.basis[0], head_pitch)) * neck.basis;
        skeleton.set_bone_global_pose(bones_[NECK], neck);
    }
    leg_step(skeleton, 0, drop, up);
    leg_step(skeleton, 1, drop, up);
    hand_step(skeleton, 0);
    hand_step(skeleton, 1);
}

void PlayerPose::feet_step(const engine::Skeleton3D& skeleton, float k) {
    auto* player = dynamic_cast<Player*>(player_.get());
    // When any of these fails, the wanted offset is zero and the feet ease back to the animation
    // instead of snapping.
    const bool grounded = foot_ik && player && player->is_inside_tree() && player->is_physics_processing() &&
                          player->is_on_floor();
    const engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    for (int side = 0; side < 2; ++side) {
        float& offset = side == 0 ? foot_offset_.x : foot_offset_.y;
        float wanted = 0.0f;
        const int foot = bones_[side == 0 ? L_FOOT : R_FOOT];
        if (grounded && world && foot >= 0) {
            const glm::vec3 at = skeleton.global_transform().xform(skeleton.bone_global_pose(foot).origin);
            const float h = player->global_position().y;
            engine::physics::RayQuery q;
            // The ray runs down through the foot's column from 0.5 m above the player's origin to
            // 0.35 m below. Ground 0.4 m up is still hit, but clamped to 0.3.
            q.from = {at.x, h + 0.5f, at.z};
            q.to = {at.x, h - (FOOT_REACH + 0.05f), at.z};
            q.filter.mask = 1;
            const engine::physics::BodyHandle self = player->body() ? player->body()->handle() : engine::physics::BodyHandle{};
            // The player's own body is left out, or the ray could hit it instead of the ground.
            q.filter.exclude = std::span<const engine::physics::BodyHandle>(&self, 1);
            if (const auto hit = world->cast_ray(q)) {
                wanted = std::clamp(hit->point.y - h, -FOOT_REACH, FOOT_REACH);
                if (std::abs(wanted) <= FLAT) wanted = 0.0f;
            }
        }
        offset += (wanted - offset) * k;
    }
}

void PlayerPose::spine_step(engine::Skeleton3D& skeleton, const glm::mat3& axes) {
    // Breath raises both rate and depth: at 1 it is 0.9 cycles a second and 0.035 rad, at 0.5 it
    // is 0.625 cycles and 0.0175 rad.
    const float breathing =
        breath > 0.01f ? std::sin(static_cast<float>(time_) * 2.0f * PI * (0.35f + (0.9f - 0.35f) * breath)) * 0.035f * breath
                       : 0.0f;
    if (glm::dot(lean, lean) < 1e-6f && std::abs(twist) < 1e-4f && std::abs(breathing) < 1e-4f) return;
    const glm::vec3 right = axes[0];
    const glm::vec3 forward = -axes[2];
    const glm::vec3 up = axes[1];
    // Each of the three spine bones gets a third, so a lean of 0.3 rad is 0.1 per bone. The pitch
    // is negated because a positive turn about the right axis tips the chest backward.
    const glm::quat r = about(right, -(lean.x + breathing) / 3.0f) * about(forward, lean.y / 3.0f) * about(up, twist / 3.0f);
    for (const int b : {bones_[SPINE], bones_[SPINE1], bones_[SPINE2]}) {
        if (b < 0) continue;
        engine::Transform3D g = skeleton.bone_global_pose(b);
        g.basis = glm::mat3_cast(r) * g.basis;
        skeleton.set_bone_global_pose(b, g);
    }
    if (bones_[NECK] >= 0) {
        // Turns the neck back by half the lean and 0.6 of the twist, so the head follows the chest
        // only in part: a twist of 0.5 rad is countered by 0.3.
        const glm::quat u = about(right, (lean.x + breathing) * 0.5f) * about(forward, -lean.y * 0.5f) * about(up, -twist * 0.6f);
        engine::Transform3D g = skeleton.bone_global_pose(bones_[NECK]);
        g.basis = glm::mat3_cast(u) * g.basis;
        skeleton.set_bone_global_pose(bones_[NECK], g);
    }
}

// Bends one limb toward a goal in skeleton space; the pole hint is in the player's space. A chain
// with a missing bone is left as it is.
void PlayerPose::solve(engine::Skeleton3D& skeleton, const std::array<int, 3>& chain, glm::vec3 goal, bool arm,
                       const std::optional<glm::mat3>& end_rotation, glm::vec3 pole_hint) {
    for (const int b : chain) {
        if (b < 0) return;
    }
    const glm::vec3 a = skeleton.bone_global_pose(chain[0]).origin;
    const glm::vec3 m = skeleton.bone_global_pose(chain[1]).origin;
    const glm::vec3 e = skeleton.bone_global_pose(chain[2]).origin;
    // Without a hint the joint keeps its present bend, taken as the offset of the middle joint
    // from the midpoint of the two ends. A nearly straight limb gives no usable direction, so the
    // next line falls back to a fixed one.
    glm::vec3 pole = glm::length(pole_hint) > 1e-6f ? glm::normalize(to_sk_basis_ * pole_hint) : m - (a + e) * 0.5f;
    if (glm::length(pole) < 0.02f) pole = arm ? glm::vec3(0.0f, -0.4f, -1.0f) : glm::vec3(0.0f, 0.1f, 1.0f);
    engine::anim::TwoBoneGoal g;
    g.target = goal;
    g.pole = pole;
    // Feet pass their animated rotation so the sole keeps its angle; hands pass none and follow
    // the forearm.
    if (end_rotation) {
        g.end = engine::anim::EndRotation::given;
        g.end_rotation = glm::quat_cast(*end_rotation);
    } else {
        g.end = engine::anim::EndRotation::follow;
    }
    (void)engine::anim::pose_two_bone(skeleton, chain[0], chain[1], chain[2], g);
}

void PlayerPose::leg_step(engine::Skeleton3D& skeleton, int side, float drop, glm::vec3 up) {
    const std::array<int, 3> chain{bones_[side == 0 ? L_UPLEG : R_UPLEG], bones_[side == 0 ? L_LEG : R_LEG],
                                   bones_[side == 0 ? L_FOOT : R_FOOT]};
    const Limb limb = side == 0 ? Limb::left_foot : Limb::right_foot;
    if (chain[2] < 0) return;
    const engine::Transform3D foot = animated_feet_[static_cast<size_t>(side)];
    const float offset = side == 0 ? foot_offset_.x : foot_offset_.y;
    // Starts from the recorded foot, not the current one, which cancels the hips' drop and leaves
    // only the ground offset.
    glm::vec3 goal = foot.origin + up * offset;
    bool solve_it = drop > 0.001f || std::abs(offset) > 0.001f;
    glm::vec3 pole(0.0f);
    if (const auto& t = targets_[index(limb)]) {
        // The weight blends from the ground-corrected goal to the target: 0.25 moves a quarter of
        // the way.
        goal = glm::mix(goal, to_sk_basis_ * t->pos + to_sk_origin_, t->weight);
        pole = t->pole;
        solve_it = true;
    }
    if (solve_it) solve(skeleton, chain, goal, false, foot.basis, pole);
    const engine::Transform3D to_local = engine::Transform3D{to_sk_basis_, to_sk_origin_}.inverse();
    // Read after the solve, so it tells where the foot really ended, which can fall short of a
    // goal out of reach.
    last_tip_[index(limb)] = to_local.xform(skeleton.bone_global_pose(chain[2]).origin);
}

void PlayerPose::hand_step(engine::Skeleton3D& skeleton, int side) {
    const std::array<int, 3> chain{bones_[side == 0 ? L_ARM : R_ARM], bones_[side == 0 ? L_FOREARM : R_FOREARM],
                                   bones_[side == 0 ? L_HAND : R_HAND]};
    const Limb limb = side == 0 ? Limb::left_hand : Limb::right_hand;
    if (chain[2] < 0) return;
    if (const auto& t = targets_[index(limb)]) {
        // Read now, after the spine step, so a partial weight blends from the hand as the bent
        // chest carries it.
        const glm::vec3 hand = skeleton.bone_global_pose(chain[2]).origin;
        solve(skeleton, chain, glm::mix(hand, to_sk_basis_ * t->pos + to_sk_origin_, t->weight), true, std::nullopt, t->pole);
    }
    const engine::Transform3D to_local = engine::Transform3D{to_sk_basis_, to_sk_origin_}.inverse();
    last_tip_[index(limb)] = to_local.xform(skeleton.bone_global_pose(chain[2]).origin);
}

}  // namespace game
