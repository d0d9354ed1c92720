#pragma once
// BoneOverrides: a pose stage that sets chosen bones to given poses (relative to their
// parents), each mixed over the animated pose by its weight.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene3d/bone_pose.h"
#include "engine/scene3d/skeleton_modifier3d.h"

namespace engine::anim {

class BoneOverrides : public SkeletonModifier3D {
public:
    explicit BoneOverrides(std::string name = "BoneOverrides") : SkeletonModifier3D(std::move(name)) {}

    // Weight 0 to 1 (clamped); 0 or less removes the override.
    void set_override(std::string_view bone, const BonePose& pose, float weight = 1.0f);
    void clear_override(std::string_view bone);
    void clear() { entries_.clear(); }
    [[nodiscard]] int override_count() const { return static_cast<int>(entries_.size()); }

protected:
    void _process_modification(Skeleton3D& skeleton, double delta) override;

private:
    struct Entry {
        std::string bone;
        BonePose pose;
        float weight = 1.0f;
        int index = -1;
    };
    std::vector<Entry> entries_;
    uint32_t revision_seen_ = UINT32_MAX;
};

}  // namespace engine::anim
