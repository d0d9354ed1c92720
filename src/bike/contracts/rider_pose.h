#pragma once
// RiderPose: the two-bone limb solver every rider and passenger shares (cyclists' arms and legs,
// pedestrians' hands on a pram, a seated figure's legs). Class-level operations only; positions
// and directions are in the skeleton's space (metres of the rig). Bone names are given without
// the rig prefix "mixamorig_", which the solver adds.
//
// It stands in the bikes' contracts so that every area that poses a rider can use it; the bike
// share itself is not built yet.

#include <array>
#include <string_view>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/two_bone_ik.h"
#include "engine/scene3d/skeleton3d.h"

namespace game {

class RiderPose {
public:
    static constexpr std::string_view PREFIX = "mixamorig_";

    struct Limb {
        glm::vec3 joint{0.0f};  // the elbow or knee
        glm::vec3 tip{0.0f};    // the hand or foot
    };

    // The joint and tip of a limb of lengths `l1`, `l2` from `root` toward `target`, bent toward
    // `pole`. The reach is clamped to [|l1 - l2| + 1 mm, l1 + l2 - 1 mm].
    [[nodiscard]] static Limb solve(glm::vec3 root, glm::vec3 target, float l1, float l2, glm::vec3 pole) {
        const engine::anim::TwoBoneSolution s = engine::anim::solve_two_bone(root, target, l1, l2, pole);
        return {s.joint, s.tip};
    }

    // The shortest rotation taking direction `from` onto direction `to`.
    [[nodiscard]] static glm::quat _arc(glm::vec3 from, glm::vec3 to) {
        const float lf = glm::length(from);
        const float lt = glm::length(to);
        if (lf < 1e-8f || lt < 1e-8f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        from /= lf;
        to /= lt;
        const float d = glm::dot(from, to);
        if (d > 0.999999f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        if (d < -0.999999f) {
            glm::vec3 axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), from);
            if (glm::dot(axis, axis) < 1e-10f) axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
            return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
        }
        return glm::rotation(from, to);
    }

    // Sets the bone's pose position and rotation so that its skeleton-space pose is `pose`,
    // relative to its parent's current pose (directly for a root bone); its scale stays.
    static void _set_global(engine::Skeleton3D& skeleton, int bone, const engine::Transform3D& pose) {
        if (!skeleton.has_bone(bone)) return;
        const int parent = skeleton.bone_parent(bone);
        const engine::Transform3D local = parent < 0 ? pose : skeleton.bone_global_pose(parent).inverse() * pose;
        skeleton.set_bone_pose_position(bone, local.origin);
        skeleton.set_bone_pose_rotation(bone, glm::normalize(glm::quat_cast(orthonormal(local.basis))));
    }

    // Poses the chain upper → lower → end toward `target`, the middle joint bent toward `pole`.
    // Lengths come from the rest pose; the end bone takes the lower bone's turn when
    // `end_follows`, else `tilt`, times its rest orientation. Nothing when a bone is missing.
    static void _two_bone(engine::Skeleton3D& skeleton, int upper, int lower, int end, glm::vec3 target, glm::vec3 pole,
                          glm::quat tilt, bool end_follows) {
        if (!skeleton.has_bone(upper) || !skeleton.has_bone(lower) || !skeleton.has_bone(end)) return;
        const engine::Transform3D rest_u = skeleton.bone_global_rest(upper);
        const engine::Transform3D rest_l = skeleton.bone_global_rest(lower);
        const engine::Transform3D rest_e = skeleton.bone_global_rest(end);
        const float l1 = glm::length(rest_l.origin - rest_u.origin);
        const float l2 = glm::length(rest_e.origin - rest_l.origin);
        const glm::vec3 root = skeleton.bone_global_pose(upper).origin;
        const Limb limb = solve(root, target, l1, l2, pole);
        const glm::quat turn_u = _arc(rest_l.origin - rest_u.origin, limb.joint - root);
        const glm::quat turn_l = _arc(rest_e.origin - rest_l.origin, limb.tip - limb.joint);
        _set_global(skeleton, upper, {glm::mat3_cast(turn_u) * orthonormal(rest_u.basis), root});
        _set_global(skeleton, lower, {glm::mat3_cast(turn_l) * orthonormal(rest_l.basis), limb.joint});
        const glm::quat end_turn = end_follows ? turn_l : tilt;
        _set_global(skeleton, end, {glm::mat3_cast(end_turn) * orthonormal(rest_e.basis), limb.tip});
    }

    // The same by bone names without the prefix ("LeftArm", "LeftForeArm", "LeftHand").
    static void _two_bone(engine::Skeleton3D& skeleton, std::string_view upper, std::string_view lower, std::string_view end,
                          glm::vec3 target, glm::vec3 pole, glm::quat tilt, bool end_follows) {
        _two_bone(skeleton, bone(skeleton, upper), bone(skeleton, lower), bone(skeleton, end), target, pole, tilt, end_follows);
    }

    // The index of the prefixed bone, -1 when absent (names up to 54 characters).
    [[nodiscard]] static int bone(const engine::Skeleton3D& skeleton, std::string_view name) {
        std::array<char, 64> full{};
        if (name.size() + PREFIX.size() >= full.size()) return -1;
        size_t n = 0;
        for (const char c : PREFIX) full[n++] = c;
        for (const char c : name) full[n++] = c;
        return skeleton.find_bone(std::string_view(full.data(), n));
    }

    // The rotation part of a basis, without its scale or shear.
    [[nodiscard]] static glm::mat3 orthonormal(const glm::mat3& b) {
        const glm::vec3 x = glm::normalize(b[0]);
        const glm::vec3 y = glm::normalize(b[1] - x * glm::dot(x, b[1]));
        return glm::mat3(x, y, glm::cross(x, y));
    }
};

}  // namespace game
