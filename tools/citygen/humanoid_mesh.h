#pragma once
// The demo humanoid's body in the rest pose (skeleton space): rounded limbs and trunk lofted
// ring by ring, a head with its nose and hair, hands and shoes, every vertex bound to one bone
// and tagged with the body part it dresses (skin, hair, top, bottom, shoes), at three levels
// of detail. An outfit gives the build (shoulders, hips, girth) and the clothes (coat, skirt,
// long hair) with each part's colour, which the vertex colours carry.

#include <array>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "tools/citygen/humanoid_rig.h"

namespace citygen {

// The parts a pedestrian's look dresses each in a colour of its own, in this order (a
// pedestrian scene's vertices carry the part's number).
enum class BodyPart { skin, hair, top, bottom, shoes };
inline constexpr size_t BODY_PARTS = 5;

struct HumanoidMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> colors;
    std::vector<unsigned> indices;  // triangles
    std::vector<int> bone;          // the one bone each vertex follows
    std::vector<BodyPart> part;     // the part each vertex dresses

    [[nodiscard]] size_t triangles() const { return indices.size() / 3; }
};

struct Outfit {
    float shoulders = 1.0f;   // width factors
    float hips = 1.0f;
    float girth = 1.0f;       // the whole trunk and limbs, across
    float puffy = 1.0f;       // the top alone (a down jacket)
    float coat = 0.0f;        // m below the hips joint that a coat's hem reaches; 0: none
    bool skirt = false;
    bool long_hair = false;
    float head = 1.0f;        // the head's size (a child's is larger for its body)
    // Linear colours by part, in BodyPart order.
    std::array<glm::vec4, BODY_PARTS> colours{{{0.70f, 0.40f, 0.27f, 1.0f},
                                               {0.08f, 0.05f, 0.03f, 1.0f},
                                               {0.02f, 0.08f, 0.34f, 1.0f},
                                               {0.03f, 0.03f, 0.04f, 1.0f},
                                               {0.10f, 0.04f, 0.01f, 1.0f}}};
};

// `detail` 0 is the whole body; 1 the same with fewer sides and no nose; 2 a six-sided prism
// per body part (trunk, head and hair, whole arms and legs) with the hands and feet as boxes.
[[nodiscard]] HumanoidMesh humanoid_mesh(const HumanoidRig& rig, int detail = 0, const Outfit& outfit = {});

}  // namespace citygen
