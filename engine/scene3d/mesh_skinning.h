#pragma once
// MeshSkinning: what a skinned MeshInstance3D keeps to follow its skeleton: the skin, the
// skeleton (weakly), each joint's bone, and the bone palette of the last pose pass, one matrix
// per joint taking a vertex from the mesh's space at bind time to where the pose puts it, in
// the instance's own space. Sized when bound; a pose pass only writes into it.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/object.h"
#include "engine/scene3d/skin.h"

namespace engine {

class Skeleton3D;
class Node3D;

class MeshSkinning {
public:
    void set_skin(std::shared_ptr<const Skin> skin);
    [[nodiscard]] const std::shared_ptr<const Skin>& skin() const { return skin_; }
    void set_skeleton(Skeleton3D* skeleton);
    [[nodiscard]] Skeleton3D* skeleton() const;

    // Works the palette out from the skeleton's final pose; false when not bound, or when
    // neither that pose nor where the instance stands from the skeleton changed since the last
    // palette (which then still holds).
    bool update(const Node3D& instance);
    [[nodiscard]] std::span<const glm::mat4> palette() const { return palette_; }
    // Grows each time update() works a new palette out (and when bound again).
    [[nodiscard]] uint32_t palette_version() const { return palette_version_; }

private:
    std::shared_ptr<const Skin> skin_;
    ObjectRef<Skeleton3D> skeleton_;
    std::vector<int> joint_bones_;
    std::vector<glm::mat4> palette_;
    uint32_t bones_revision_ = UINT32_MAX;  // of the skeleton when the joints were looked up
    uint32_t pose_revision_ = UINT32_MAX;   // of the skeleton's pose the palette was worked out from
    glm::mat4 to_instance_{1.0f};           // from the skeleton's space to the instance's, then
    uint32_t palette_version_ = 0;
};

}  // namespace engine
