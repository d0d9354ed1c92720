/*
 * Solves a pedestrian's arms, or the whole seated body, on top of the pose already in the
 * skeleton. Each pass refreshes the bone indices, advances the clock, and then either runs the
 * seated solve or asks for a hand target per side and bends that arm toward it. Recording comes
 * last because it reads the solved hands, which the props and the leash then follow. Targets are
 * worked out in skeleton space; the seat and the collar arrive in world space and are converted
 * first.
 */
#include "src/npc/npc_arm_pose.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene3d/skeleton3d.h"
#include "src/bike/contracts/rider_pose.h"

namespace game {

namespace {

constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};
constexpr glm::quat NO_TURN{1.0f, 0.0f, 0.0f, 0.0f};

// The elbow poles of the right arm by mode (the left arm's are ELBOW_POLE).
constexpr glm::vec3 POLE_PHONE{-0.3f, -0.9f, -0.2f};
constexpr glm::vec3 POLE_UMBRELLA{-0.4f, -0.8f, -0.2f};
constexpr glm::vec3 POLE_TALK{-0.5f, -0.8f, -0.2f};
constexpr glm::vec3 POLE_RIGHT{-0.5f, -0.8f, -0.3f};
constexpr glm::vec3 POLE_WAVE{-0.9f, -0.3f, 0.1f};

// Index into last_hand and last_arm_dir: left 0, right 1.
int side_index(NpcArmPose::Side s) { return s == NpcArmPose::Side::Left ? 0 : 1; }

// The right arm's pole of `mode`, and the left's (ELBOW_POLE in every mode that poses it).
glm::vec3 pole_of(NpcArmPose::Mode mode, NpcArmPose::Side side) {
    using Mode = NpcArmPose::Mode;
    if (side == NpcArmPose::Side::Left) return NpcArmPose::ELBOW_POLE;
    switch (mode) {
    case Mode::PHONE:
        return POLE_PHONE;
    case Mode::UMBRELLA:
        return POLE_UMBRELLA;
    case Mode::TALK:
        return POLE_TALK;
    case Mode::WAVE:
        return POLE_WAVE;
    default:
        // Reached by the right arm in PUSH and FIGHT; the modes not listed here give that arm no
        // target or, when seated, a pole of their own.
        return POLE_RIGHT;
    }
}

// The fallback stands in for a vector too short to divide by its length, which keeps NaN out of
// the poses.
glm::vec3 safe_normal(glm::vec3 v, glm::vec3 fallback) {
    const float l = glm::length(v);
    return l > 1e-8f ? v / l : fallback;
}

}  // namespace

void NpcArmPose::look_up(const engine::Skeleton3D& skeleton) {
    // Names are resolved again only when the skeleton's bone revision changes, so a usual pass
    // costs one comparison.
    if (looked_up_ && revision_ == skeleton.bones_revision()) return;
    for (int b = 0; b < BONES; ++b) bones_[static_cast<size_t>(b)] = RiderPose::bone(skeleton, BONE_NAMES[static_cast<size_t>(b)]);
    revision_ = skeleton.bones_revision();
    looked_up_ = true;
}

glm::vec3 NpcArmPose::at(const engine::Skeleton3D& skeleton, Bone b) const {
    const int i = bones_[b];
    return i >= 0 ? skeleton.bone_global_pose(i).origin : glm::vec3(0.0f);
}

// An empty result leaves that arm to the clip. Missing head or chest bones give one too, since
// at() would otherwise return the skeleton's origin as the anchor.
std::optional<glm::vec3> NpcArmPose::hand_target(const engine::Skeleton3D& skeleton, Side side) const {
    const bool left = side == Side::Left;
    const auto t = static_cast<float>(time_);
    switch (mode) {
    case Mode::PHONE:
        if (left || bones_[HEAD] < 0) return std::nullopt;
        return at(skeleton, HEAD) + glm::vec3(-0.1f, 0.04f, 0.04f);
    case Mode::UMBRELLA:
        if (left || bones_[SPINE2] < 0) return std::nullopt;
        return at(skeleton, SPINE2) + glm::vec3(-0.08f, 0.06f, 0.28f);
    case Mode::PUSH:
        return left ? push_left : push_right;
    case Mode::LEASH:
        if (!left) return std::nullopt;
        return at(skeleton, LEFT_ARM) + glm::vec3(0.08f, -0.45f, 0.25f);
    case Mode::TALK:
        if (left || bones_[SPINE2] < 0) return std::nullopt;
        // The three axes swing at different rates, so the gesture does not repeat as a simple
        // loop. Sideways the hand stays between -0.15 and -0.09 m from the chest bone.
        return at(skeleton, SPINE2) + glm::vec3(-0.12f + 0.03f * std::sin(1.3f * t), -0.24f + 0.04f * std::sin(2.1f * t),
                                                0.22f + 0.02f * std::cos(1.7f * t));
    case Mode::WAVE:
        // The right hand up beside the head, swinging from side to side.
        if (left || bones_[HEAD] < 0) return std::nullopt;
        // Sideways the hand runs from -0.4 to -0.2 m from the head, one full swing taking about
        // 0.7 s.
        return at(skeleton, HEAD) + glm::vec3(-0.3f + WAVE_SWING * std::sin(WAVE_RATE * t), 0.22f, 0.08f);
    case Mode::FIGHT:
        if (bones_[SPINE2] < 0) return std::nullopt;
        if (left) return at(skeleton, SPINE2) + glm::vec3(0.14f, 0.12f, 0.26f);
        // The punch adds to the guard position: at 1 the hand is 0.24 + 0.38 = 0.62 m ahead of the
        // chest bone and nearer the midline, at -0.2 it is drawn back to about 0.16 m.
        return at(skeleton, SPINE2) + glm::vec3(-0.14f, 0.1f, 0.24f) + punch * glm::vec3(0.1f, 0.06f, 0.38f);
    case Mode::SIT:
    case Mode::NONE:
        break;
    }
    return std::nullopt;
}

void NpcArmPose::pose(engine::Skeleton3D& skeleton, double delta) {
    look_up(skeleton);
    // Without a left hand bone the whole pass is skipped, the clock included, and the last
    // recorded hands stay as they were.
    if (bones_[LEFT_HAND] < 0) return;
    time_ += delta;
    if (mode == Mode::SIT) {
        _sit(skeleton);
    } else {
        for (const Side side : {Side::Left, Side::Right}) {
            if (const std::optional<glm::vec3> target = hand_target(skeleton, side)) _arm(skeleton, side, *target, pole_of(mode, side));
        }
    }
    // Runs in every mode, NONE included, so props also follow hands that only the clip moves.
    record_and_carry(skeleton);
}

void NpcArmPose::record_and_carry(engine::Skeleton3D& skeleton) {
    // Where each hand ended up, and which way each upper arm points.
    for (const Side side : {Side::Left, Side::Right}) {
        const bool left = side == Side::Left;
        const int hand = bones_[left ? LEFT_HAND : RIGHT_HAND];
        if (hand < 0) continue;
        const size_t s = static_cast<size_t>(side_index(side));
        last_hand[s] = skeleton.bone_global_pose(hand).origin;
        const int upper = bones_[left ? LEFT_ARM : RIGHT_ARM];
        const int lower = bones_[left ? LEFT_FOREARM : RIGHT_FOREARM];
        if (upper >= 0 && lower >= 0) {
            last_arm_dir[s] = safe_normal(skeleton.bone_global_pose(lower).origin - skeleton.bone_global_pose(upper).origin, -UP);
        }
    }
    // The held props follow their hand's position, upright.
    for (const Held& h : held) {
        engine::Node3D* node = h.node.get();
        const std::optional<glm::vec3>& hand = last_hand[static_cast<size_t>(side_index(h.hand))];
        if (!node || !hand) continue;
        // The hand position is in skeleton space but is set as a local transform, so the prop's
        // parent must share that space.
        node->set_transform({h.basis, *hand + h.offset});
    }
    // The leash from the left hand to the collar, stretched along its +z.
    engine::Node3D* line = leash.get();
    const engine::Node3D* collar = leash_target.get();
    if (!line || !collar || !last_hand[0]) return;
    const glm::vec3 a = *last_hand[0];
    const glm::vec3 b = skeleton.global_transform().inverse().xform(collar->global_position());
    const glm::vec3 d = b - a;
    const float length = glm::length(d);
    // Below 5 cm the leash keeps its last transform; this also guards the division that follows.
    if (length <= 0.05f) return;
    const glm::vec3 z = d / length;
    glm::mat3 basis(1.0f);
    if (std::abs(z.y) < 0.99f) {
        const glm::vec3 x = glm::normalize(glm::cross(UP, z));
        basis = glm::mat3(x, glm::cross(z, x), z);
    }
    // Only the z column is scaled, so the 1 m model reaches the collar without getting thicker: at
    // 1.2 m away that column is 1.2 long.
    basis[2] *= length;
    line->set_transform({basis, a});
}

void NpcArmPose::_arm(engine::Skeleton3D& skeleton, Side side, glm::vec3 target, glm::vec3 pole) {
    // Repeated here because this method and _sit are public and may be called without a pass
    // before them; when the indices are current it returns at once.
    look_up(skeleton);
    const bool left = side == Side::Left;
    RiderPose::_two_bone(skeleton, bones_[left ? LEFT_ARM : RIGHT_ARM], bones_[left ? LEFT_FOREARM : RIGHT_FOREARM],
                         bones_[left ? LEFT_HAND : RIGHT_HAND], target, pole, NO_TURN, true);
}

// Works from the root outward: hips, spine, then limbs. Moving a parent after its limbs were
// solved would carry hands and feet off their targets.
void NpcArmPose::_sit(engine::Skeleton3D& skeleton) {
    look_up(skeleton);
    const int hips = bones_[HIPS];
    if (hips < 0) return;
    ++seated_solves;
    const engine::Transform3D to_skeleton = skeleton.global_transform().inverse();
    const glm::vec3 f = safe_normal(-seat.basis[2], {0.0f, 0.0f, -1.0f});
    const glm::vec3 r = safe_normal(seat.basis[0], {1.0f, 0.0f, 0.0f});
    const glm::vec3 o = seat.origin;
    // The hips on the seat, a little back from its reference point.
    RiderPose::_set_global(skeleton, hips,
                           {RiderPose::orthonormal(skeleton.bone_global_rest(hips).basis), to_skeleton.xform(o + UP * (SEAT_Y + 0.1f) - f * 0.04f)});
    // The spine leans forward over the table.
    if (const int spine = bones_[SPINE]; spine >= 0) {
        // A positive turn about +x tips the upright spine toward +z, the way the figure faces. It
        // is applied on top of the rest orientation, so the clip's own spine rotation does not add
        // to it.
        const glm::mat3 lean = glm::mat3_cast(glm::angleAxis(sit_lean, glm::vec3(1.0f, 0.0f, 0.0f)));
        RiderPose::_set_global(skeleton, spine,
                               {lean * RiderPose::orthonormal(skeleton.bone_global_rest(spine).basis), skeleton.bone_global_pose(spine).origin});
    }
    // Only the basis is applied, since a pole is a direction and must not pick up the skeleton's
    // position.
    const glm::vec3 knee_pole = safe_normal(to_skeleton.basis * (f + UP * 0.2f), {0.0f, 0.0f, 1.0f});
    // The sign places each limb along the sitter's right axis: -1 puts the left foot 0.13 m to the
    // left, 1 the right foot as far to the right.
    for (const float s : {-1.0f, 1.0f}) {
        const bool left = s < 0.0f;
        const glm::vec3 foot = to_skeleton.xform(o + f * 0.42f + r * (0.13f * s) + UP * 0.08f);
        RiderPose::_two_bone(skeleton, left ? "LeftUpLeg" : "RightUpLeg", left ? "LeftLeg" : "RightLeg", left ? "LeftFoot" : "RightFoot",
                             foot, knee_pole, NO_TURN, false);
        // With the default sit_hands the hands rest 0.55 - 0.3 = 0.25 m ahead of the chair and
        // 0.78 m up, 4 cm above the table height.
        const glm::vec3 hand = to_skeleton.xform(o + f * sit_hands.x + r * (sit_hands.z * s) + UP * sit_hands.y);
        // Down and outward to the arm's own side, so the elbows spread away from the body.
        const glm::vec3 elbow_pole = safe_normal(to_skeleton.basis * (-UP + r * (s * 0.6f)), -UP);
        _arm(skeleton, left ? Side::Left : Side::Right, hand, elbow_pole);
    }
}

}  // namespace game
