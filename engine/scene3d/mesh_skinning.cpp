/*
 * Keeps one matrix per joint in step with a skeleton, rebuilding them when the bones, the pose or
 * the relative placement differ from those the last palette was built from.
 */
#include "engine/scene3d/mesh_skinning.h"

#include "engine/scene3d/node3d.h"
#include "engine/scene3d/skeleton3d.h"

namespace engine {

void MeshSkinning::set_skin(std::shared_ptr<const Skin> skin) {
    skin_ = std::move(skin);
    // The joint lookup was made for the old skin, so both revisions are reset to have the next
    // update() redo it.
    bones_revision_ = UINT32_MAX;
    pose_revision_ = UINT32_MAX;
    palette_.assign(skin_ ? skin_->binds.size() : 0, glm::mat4(1.0f));
    ++palette_version_;
}

void MeshSkinning::set_skeleton(Skeleton3D* skeleton) {
    skeleton_ = ObjectRef<Skeleton3D>(skeleton);
    bones_revision_ = UINT32_MAX;
    pose_revision_ = UINT32_MAX;
}

Skeleton3D* MeshSkinning::skeleton() const { return skeleton_.get(); }

bool MeshSkinning::update(const Node3D& instance) {
    Skeleton3D* sk = skeleton_.get();
    if (!skin_ || !sk) return false;
    // The palette is in the skeleton's space; the instance may stand elsewhere.
    const glm::mat4 to_instance = instance.global_transform().inverse().to_mat4() * sk->global_transform().to_mat4();
    if (bones_revision_ == sk->bones_revision() && pose_revision_ == sk->pose_revision() && to_instance == to_instance_) {
        return false;
    }
    // A new pose alone reuses the joint lookup; bind_skin() runs again when the bones revision
    // differs.
    if (bones_revision_ != sk->bones_revision()) {
        joint_bones_ = sk->bind_skin(*skin_);
        bones_revision_ = sk->bones_revision();
    }
    sk->skin_palette(*skin_, joint_bones_, palette_);
    if (to_instance != glm::mat4(1.0f)) {
        for (glm::mat4& m : palette_) m = to_instance * m;
    }
    pose_revision_ = sk->pose_revision();
    to_instance_ = to_instance;
    ++palette_version_;
    return true;
}

}  // namespace engine
