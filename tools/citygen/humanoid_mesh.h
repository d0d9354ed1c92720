#pragma once
// The demo humanoid's body: a box per limb segment, each bound to its bone, in the rest pose
// (skeleton space), with vertex colours for skin, shirt, trousers and shoes.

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

[[nodiscard]] HumanoidMesh humanoid_mesh(const HumanoidRig& rig);

}  // namespace citygen
