#pragma once
// Skeleton3D: a bone hierarchy with rest poses and a current pose. Clips and code set bone
// poses relative to the parent bone; global poses (in the skeleton's own space) are worked out
// when asked. Each frame, after the animation players, the pose pass runs the skeleton's
// modifier children in child order (IK and other pose stages), keeps the result as the final
// pose, moves the bone attachments and the skin matrices to it, then puts the pose back as the
// animation left it, so stages never build up from one frame to the next.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/signal.h"
#include "engine/scene3d/bone_pose.h"
#include "engine/scene3d/node3d.h"
#include "engine/scene3d/skin.h"

namespace engine {

class BoneAttachment3D;
class SkeletonModifier3D;

class Skeleton3D : public Node3D {
public:
    // The pose pass runs after nodes of lower priority, animation players included.
    static constexpr int POSE_PASS_PRIORITY = 1'000'000;

    explicit Skeleton3D(std::string name = "Skeleton3D");
    ~Skeleton3D() override;

    // --- bones. A parent always comes before its children.
    // Adds a bone with its rest pose (which is also its pose); -1 when the name is empty or
    // taken, or the parent is not an existing bone (-1 for a root).
    int add_bone(std::string_view name, int parent = -1, const BonePose& rest = {});
    [[nodiscard]] int bone_count() const { return static_cast<int>(names_.size()); }
    [[nodiscard]] int find_bone(std::string_view name) const;  // -1 when absent
    [[nodiscard]] const std::string& bone_name(int bone) const;
    [[nodiscard]] int bone_parent(int bone) const;  // -1 for a root or a bad index
    [[nodiscard]] bool has_bone(int bone) const { return bone >= 0 && bone < bone_count(); }
    void clear_bones();
    // Changes whenever bones are added or cleared: bone indices looked up before stay good
    // while it stays the same.
    [[nodiscard]] uint32_t bones_revision() const { return bones_revision_; }

    // --- rest poses
    [[nodiscard]] const BonePose& bone_rest(int bone) const;
    void set_bone_rest(int bone, const BonePose& rest);
    [[nodiscard]] Transform3D bone_global_rest(int bone) const;  // skeleton space

    // --- current pose (what clips and code set)
    [[nodiscard]] const BonePose& bone_pose(int bone) const;
    void set_bone_pose(int bone, const BonePose& pose);
    void set_bone_pose_position(int bone, glm::vec3 position);
    void set_bone_pose_rotation(int bone, glm::quat rotation);
    void set_bone_pose_scale(int bone, glm::vec3 scale);
    void reset_bone_pose(int bone);  // back to rest
    void reset_bone_poses();
    // Skeleton space; worked out on demand from the parents' poses.
    [[nodiscard]] const Transform3D& bone_global_pose(int bone) const;
    // Sets the bone's pose so that its skeleton-space pose becomes `global` (children follow).
    void set_bone_global_pose(int bone, const Transform3D& global);

    // --- after the pose pass
    // The skeleton-space pose of the last pass, stages included (the current pose before any).
    [[nodiscard]] const Transform3D& bone_final_pose(int bone) const;
    // One matrix per bone: final pose x inverse of the global rest (meshes bound at rest).
    [[nodiscard]] std::span<const glm::mat4> skin_matrices() const { return skin_; }
    // Bone index of each joint of `skin` (-1 where the skeleton lacks the bone): resolve once.
    [[nodiscard]] std::vector<int> bind_skin(const Skin& skin) const;
    // Joint j gets final pose of its bone x its inverse bind; a missing bone gives identity.
    // Writes min(out.size(), joints) matrices.
    void skin_palette(const Skin& skin, std::span<const int> joint_bones, std::span<glm::mat4> out) const;

    // Runs the pose pass now (the tree runs it each frame while the skeleton processes). A pose
    // left as it was since the last pass, with no stage to run, keeps its final pose and skin
    // matrices without working them out again.
    void run_pose_pass(double delta);
    // After each pose pass, whether it found a new final pose or kept the last.
    Signal<> pose_updated;
    // Changes with every pose pass that works out a final pose: the skin matrices read after
    // the same revision are the same.
    [[nodiscard]] uint32_t pose_revision() const { return pose_revision_; }

protected:
    void _process(double delta) override { run_pose_pass(delta); }

private:
    // The modifier stages and the bone attachments among the children, in child order, found
    // again only when the children changed.
    void find_children();
    void mark_dirty(int bone) const;
    // Brings the globals up to date up to bone `last` (every bone when -1).
    void update_globals(int last = -1) const;
    void keep_final_pose();

    std::vector<std::string> names_;
    std::vector<int> parents_;
    std::vector<BonePose> rest_;
    std::vector<BonePose> pose_;
    std::vector<BonePose> pass_backup_;  // the animated pose while the stages run
    mutable std::vector<Transform3D> global_;
    mutable int dirty_from_ = 0;  // globals from this bone on are stale
    std::vector<Transform3D> final_;
    std::vector<Transform3D> inverse_rest_;
    std::vector<glm::mat4> skin_;
    std::vector<SkeletonModifier3D*> stages_;
    std::vector<BoneAttachment3D*> attachments_;
    // children_revision() when they were found: a node's first, before any child, finds none.
    uint32_t found_at_ = 0;
    uint32_t bones_revision_ = 0;
    uint32_t pose_revision_ = 0;
    mutable bool pose_edited_ = true;  // a pose was set since the last pass
    bool final_valid_ = false;  // a pass has run since the bones last changed
    bool rest_dirty_ = true;    // inverse_rest_ must be worked out again
};

}  // namespace engine
