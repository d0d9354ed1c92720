#pragma once
// The demo humanoid's body: a box per limb segment, each bound to its bone, in the rest pose
// (skeleton space), with vertex colours for skin, shirt, trousers and shoes, at three levels of
// detail.

#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "tools/citygen/humanoid_rig.h"

namespace citygen {

struct HumanoidMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> colors;
    std::vector<unsigned> indices;  // triangles
    std::vector<int> bone;          // the one bone each vertex follows
};

// `detail` 0 is the whole body; 1 leaves out the hands and toes; 2 is a box per body part
// (trunk, head, whole arms and legs, feet).
[[nodiscard]] HumanoidMesh humanoid_mesh(const HumanoidRig& rig, int detail = 0);

}  // namespace citygen
