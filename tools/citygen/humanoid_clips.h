#pragma once
// The demo humanoid's clips: every clip of the player's clip table, made from body poses.
// Clips that loop end where they start; on the walking clips each foot rests flat on the
// ground (ankle height) for its stance and swings clear of it between, once per cycle.

#include <string>
#include <vector>

#include "tools/citygen/humanoid_rig.h"

namespace citygen {

struct HumanoidClip {
    std::string name;    // clip name ("walk")
    std::string file;    // file in the player's model folder ("walk.fbx")
    double length = 1;   // s
    bool one_shot = false;
    int key_rate = 30;   // keys per second: the gaits and the jump have twice as many, their feet move fast
};

// In the order of the player's clip table.
[[nodiscard]] const std::vector<HumanoidClip>& humanoid_clips();
// The body pose of a clip at time `t` (0..length).
[[nodiscard]] BodyPose humanoid_pose(const HumanoidRig& rig, const std::string& clip, double t);

// Ankle height above the sole, m.
inline constexpr float HUMANOID_ANKLE = 0.09f;

}  // namespace citygen
