/*
 * Keeps a list of overrides by bone name and mixes each over the skeleton's current pose when the
 * stage runs. Bone indices are cached and looked up again only when the skeleton's bone revision
 * differs from the one last seen.
 */
#include "engine/anim/bone_overrides.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/scene3d/skeleton3d.h"

namespace engine::anim {

void BoneOverrides::set_override(std::string_view bone, const BonePose& pose, float weight) {
    if (weight <= 0) {
        clear_override(bone);
        return;
    }
    weight = std::min(weight, 1.0f);
    for (Entry& e : entries_) {
        if (e.bone == bone) {
            e.pose = pose;
            e.weight = weight;
            return;
        }
    }
    entries_.push_back(Entry{std::string(bone), pose, weight, -1});
    // The new entry has no index yet; forgetting the seen revision makes the next run look it up.
    revision_seen_ = UINT32_MAX;
}

void BoneOverrides::clear_override(std::string_view bone) {
    std::erase_if(entries_, [bone](const Entry& e) { return e.bone == bone; });
}

void BoneOverrides::_process_modification(Skeleton3D& skeleton, double /*delta*/) {
    if (revision_seen_ != skeleton.bones_revision()) {
        for (Entry& e : entries_) e.index = skeleton.find_bone(e.bone);
        revision_seen_ = skeleton.bones_revision();
    }
    for (const Entry& e : entries_) {
        // An entry whose bone was not found stays listed and is tried again at the next lookup.
        if (e.index < 0) continue;
        const BonePose& animated = skeleton.bone_pose(e.index);
        BonePose p;
        p.position = glm::mix(animated.position, e.pose.position, e.weight);
        glm::quat target = e.pose.rotation;
        // q and -q are the same rotation; matching the signs makes the mix take the shorter way
        // round.
        if (glm::dot(animated.rotation, target) < 0) target = -target;
        p.rotation = glm::normalize(glm::slerp(animated.rotation, target, e.weight));
        p.scale = glm::mix(animated.scale, e.pose.scale, e.weight);
        skeleton.set_bone_pose(e.index, p);
    }
}

}  // namespace engine::anim
