#pragma once
// Two-bone reach: the solution for a limb of two segments (upper arm and forearm, thigh and
// shin) and the posing of such a chain in a skeleton. Positions and directions are in the
// skeleton's space.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {
class Skeleton3D;
}

namespace engine::anim {

struct TwoBoneSolution {
    glm::vec3 joint{0.0f};  // the middle joint (elbow, knee)
    glm::vec3 tip{0.0f};    // where the end lands: the target, or as near as the limb reaches
};

// `l1`, `l2`: segment lengths, m. The reach is clamped between |l1 - l2| + 0.001 and
// l1 + l2 - 0.001; the joint bends toward the part of `pole` across the reach (toward
// up x reach when the pole is parallel to it or zero).
[[nodiscard]] TwoBoneSolution solve_two_bone(glm::vec3 root, glm::vec3 target, float l1, float l2, glm::vec3 pole);

enum class EndRotation {
    follow,  // the end bone turns with the lower bone
    keep,    // the end bone keeps its skeleton-space rotation
    given,   // the end bone takes TwoBoneGoal::end_rotation
};

struct TwoBoneGoal {
    glm::vec3 target{0.0f};
    glm::vec3 pole{0.0f};  // direction to bend the middle joint toward; zero keeps the present bend
    EndRotation end = EndRotation::follow;
    glm::quat end_rotation{1.0f, 0.0f, 0.0f, 0.0f};  // skeleton space, with EndRotation::given
};

// Poses `upper`, `lower` and `end` (each the parent of the next) so that `end` lands at the
// solution: the upper bone turns by the shortest arc onto its new direction about its own
// origin, the lower one likewise about the joint. Lengths are the chain's present ones.
// False, leaving the pose alone, when a bone is missing or a segment is shorter than 0.1 mm.
bool pose_two_bone(Skeleton3D& skeleton, int upper, int lower, int end, const TwoBoneGoal& goal);

}  // namespace engine::anim
