/*
 * Copies one named bone's final pose into the node's transform, caching the bone's index between
 * passes.
 */
#include "engine/scene3d/bone_attachment3d.h"

#include "engine/scene3d/skeleton3d.h"

namespace engine {

BoneAttachment3D::BoneAttachment3D(std::string name, std::string bone)
    : Node3D(std::move(name)), bone_(std::move(bone)) {}

void BoneAttachment3D::set_bone_name(std::string bone) {
    bone_ = std::move(bone);
    // Forgetting the revision makes the next follow() look up the new name even though the
    // skeleton's bones are unchanged.
    revision_seen_ = UINT32_MAX;
    index_ = -1;
}

void BoneAttachment3D::follow(const Skeleton3D& skeleton) {
    // A failed lookup is remembered too: an unknown name is not searched again until the revision
    // moves.
    if (revision_seen_ != skeleton.bones_revision()) {
        index_ = skeleton.find_bone(bone_);
        revision_seen_ = skeleton.bones_revision();
    }
    if (index_ < 0) return;
    // The same place again would only tell everything below that it moved.
    const Transform3D& pose = skeleton.bone_final_pose(index_);
    if (transform().basis != pose.basis || transform().origin != pose.origin) set_transform(pose);
}

}  // namespace engine
