#pragma once
// TwoBoneIK3D: a pose stage that bends a two-bone limb so its end reaches a target, its middle
// joint bent toward a pole. Target and pole are given in the skeleton's space or follow nodes.

#include <string>

#include "engine/anim/two_bone_ik.h"
#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"
#include "engine/scene3d/skeleton_modifier3d.h"

namespace engine::anim {

struct TwoBoneIKSettings {
    std::string upper;  // bone names, each the parent of the next
    std::string lower;
    std::string end;
    EndRotation end_rotation = EndRotation::keep;
};

class TwoBoneIK3D : public SkeletonModifier3D {
public:
    explicit TwoBoneIK3D(std::string name = "TwoBoneIK3D", TwoBoneIKSettings settings = {});

    void set_settings(TwoBoneIKSettings settings);
    [[nodiscard]] const TwoBoneIKSettings& settings() const { return settings_; }
    // Skeleton space; used while no target node is set.
    void set_target(glm::vec3 target) { target_ = target; }
    // Direction, skeleton space (zero: keep the animated bend); used while no pole node is set.
    void set_pole(glm::vec3 pole) { pole_ = pole; }
    // Nodes followed by their world positions (the pole is the direction from the upper bone).
    void set_target_node(const Node3D* node) { target_node_ = node; }
    void set_pole_node(const Node3D* node) { pole_node_ = node; }
    // 0: the animated pose, 1: the end at the target; between, the goal moves along.
    void set_weight(float weight) { weight_ = weight < 0 ? 0 : (weight > 1 ? 1 : weight); }
    [[nodiscard]] float weight() const { return weight_; }

protected:
    void _process_modification(Skeleton3D& skeleton, double delta) override;

private:
    void resolve(const Skeleton3D& skeleton);

    TwoBoneIKSettings settings_;
    glm::vec3 target_{0.0f};
    glm::vec3 pole_{0.0f};
    ObjectRef<Node3D> target_node_;
    ObjectRef<Node3D> pole_node_;
    float weight_ = 1.0f;
    int bones_[3] = {-1, -1, -1};
    uint32_t revision_seen_ = UINT32_MAX;
};

}  // namespace engine::anim
