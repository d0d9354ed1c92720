#include "engine/anim/two_bone_ik.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/scene3d/skeleton3d.h"

namespace engine::anim {
namespace {

constexpr float kShortest = 1e-4f;  // m: shorter segments cannot be solved

glm::vec3 any_perpendicular(glm::vec3 v) {
    const glm::vec3 up(0, 1, 0);
    glm::vec3 p = glm::cross(up, v);
    if (glm::dot(p, p) < 1e-10f) p = glm::cross(glm::vec3(1, 0, 0), v);
    return glm::normalize(p);
}

// The shortest turn taking direction a onto direction b (both non-zero).
glm::quat arc(glm::vec3 a, glm::vec3 b) {
    a = glm::normalize(a);
    b = glm::normalize(b);
    const float d = glm::dot(a, b);
    if (d > 0.999999f) return glm::quat(1, 0, 0, 0);
    if (d < -0.999999f) return glm::angleAxis(glm::pi<float>(), any_perpendicular(a));
    return glm::rotation(a, b);
}

}  // namespace

TwoBoneSolution solve_two_bone(glm::vec3 root, glm::vec3 target, float l1, float l2, glm::vec3 pole) {
    glm::vec3 to_target = target - root;
    float dist = glm::length(to_target);
    const glm::vec3 dir = dist > 1e-8f ? to_target / dist : glm::vec3(0, -1, 0);
    const float reach = std::clamp(dist, std::abs(l1 - l2) + 0.001f, l1 + l2 - 0.001f);
    // Law of cosines: how far along the reach the joint lies, and how far off it.
    const float along = (l1 * l1 - l2 * l2 + reach * reach) / (2.0f * reach);
    const float off = std::sqrt(std::max(0.0f, l1 * l1 - along * along));
    glm::vec3 bend = pole - glm::dot(pole, dir) * dir;
    if (glm::dot(bend, bend) < 1e-10f) bend = glm::cross(glm::vec3(0, 1, 0), dir);
    if (glm::dot(bend, bend) < 1e-10f) bend = any_perpendicular(dir);
    bend = glm::normalize(bend);
    TwoBoneSolution s;
    s.joint = root + dir * along + bend * off;
    s.tip = root + dir * reach;
    return s;
}

bool pose_two_bone(Skeleton3D& skeleton, int upper, int lower, int end, const TwoBoneGoal& goal) {
    if (!skeleton.has_bone(upper) || !skeleton.has_bone(lower) || !skeleton.has_bone(end)) return false;
    const Transform3D up = skeleton.bone_global_pose(upper);
    const Transform3D mid = skeleton.bone_global_pose(lower);
    const Transform3D tip = skeleton.bone_global_pose(end);
    const float l1 = glm::length(mid.origin - up.origin);
    const float l2 = glm::length(tip.origin - mid.origin);
    if (l1 < kShortest || l2 < kShortest) return false;

    glm::vec3 pole = goal.pole;
    if (glm::dot(pole, pole) < 1e-10f) pole = mid.origin - 0.5f * (up.origin + tip.origin);
    const TwoBoneSolution s = solve_two_bone(up.origin, goal.target, l1, l2, pole);

    // Upper bone: shortest arc from its old direction to the joint, about its own origin.
    const glm::quat turn_upper = arc(mid.origin - up.origin, s.joint - up.origin);
    Transform3D new_up{glm::mat3_cast(turn_upper) * up.basis, up.origin};
    // Lower bone: its direction after the upper turn, then the arc onto joint -> tip.
    const glm::vec3 carried = turn_upper * (tip.origin - mid.origin);
    const glm::quat turn_lower = arc(carried, s.tip - s.joint);
    const glm::quat total = turn_lower * turn_upper;
    Transform3D new_mid{glm::mat3_cast(total) * mid.basis, s.joint};
    Transform3D new_tip{tip.basis, s.tip};
    switch (goal.end) {
    case EndRotation::follow:
        new_tip.basis = glm::mat3_cast(total) * tip.basis;
        break;
    case EndRotation::keep:
        break;
    case EndRotation::given: {
        // Keep the bone's scale, take the given rotation.
        const glm::vec3 scale(glm::length(tip.basis[0]), glm::length(tip.basis[1]), glm::length(tip.basis[2]));
        glm::mat3 b = glm::mat3_cast(glm::normalize(goal.end_rotation));
        b[0] *= scale.x;
        b[1] *= scale.y;
        b[2] *= scale.z;
        new_tip.basis = b;
        break;
    }
    }
    skeleton.set_bone_global_pose(upper, new_up);
    skeleton.set_bone_global_pose(lower, new_mid);
    skeleton.set_bone_global_pose(end, new_tip);
    return true;
}

}  // namespace engine::anim
