/*
 * Turns a target and a pole, fixed or taken from nodes, into a goal in skeleton space and hands it
 * to the two-bone solver each time the stage runs. Bone indices are cached against the skeleton's
 * bone revision, and the stage does nothing while one of the three is not found.
 */
#include "engine/anim/two_bone_ik_3d.h"

#include <glm/glm.hpp>

#include "engine/scene3d/skeleton3d.h"

namespace engine::anim {

TwoBoneIK3D::TwoBoneIK3D(std::string name, TwoBoneIKSettings settings)
    : SkeletonModifier3D(std::move(name)), settings_(std::move(settings)) {}

void TwoBoneIK3D::set_settings(TwoBoneIKSettings settings) {
    settings_ = std::move(settings);
    // The new names need a fresh lookup even though the skeleton's bones have not changed.
    revision_seen_ = UINT32_MAX;
}

void TwoBoneIK3D::resolve(const Skeleton3D& skeleton) {
    if (revision_seen_ == skeleton.bones_revision()) return;
    bones_[0] = skeleton.find_bone(settings_.upper);
    bones_[1] = skeleton.find_bone(settings_.lower);
    bones_[2] = skeleton.find_bone(settings_.end);
    revision_seen_ = skeleton.bones_revision();
}

void TwoBoneIK3D::_process_modification(Skeleton3D& skeleton, double /*delta*/) {
    resolve(skeleton);
    if (weight_ <= 0 || bones_[0] < 0 || bones_[1] < 0 || bones_[2] < 0) return;
    const Transform3D to_skeleton = skeleton.global_transform().inverse();
    glm::vec3 target = target_;
    if (const Node3D* node = target_node_.get()) target = to_skeleton.xform(node->global_position());
    glm::vec3 pole = pole_;
    if (const Node3D* node = pole_node_.get()) {
        // The solver wants a direction, so the upper bone's origin is subtracted from the node's
        // position.
        pole = to_skeleton.xform(node->global_position()) - skeleton.bone_global_pose(bones_[0]).origin;
    }
    const glm::vec3 animated = skeleton.bone_global_pose(bones_[2]).origin;
    TwoBoneGoal goal;
    // The weight moves the goal, not the resulting rotations: at 0.5 the end aims halfway between
    // its animated place and the target.
    goal.target = glm::mix(animated, target, weight_);
    goal.pole = pole;
    goal.end = settings_.end_rotation;
    pose_two_bone(skeleton, bones_[0], bones_[1], bones_[2], goal);
}

}  // namespace engine::anim
