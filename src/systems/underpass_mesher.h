#pragma once
// UnderpassMesher: the body of one underpass from its profiles. The trench floor, the two
// trench walls (shown from both sides), the cover slab with its ceiling over the covered
// stretch, the portal walls above the two openings, and collision triangles for all of them
// plus an unseen strip joining each wall top to the ground around it. Points are relative to
// a centre in x and z (heights stay world heights); arrays follow the ground builders' winding
// (up-facing triangles clockwise seen from above). Pure functions, safe on any thread.

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/systems/ribbon_mesher.h"
#include "src/systems/underpasses.h"

namespace game {

struct UnderpassMeshes {
    MeshArrays floor;
    MeshArrays walls;
    MeshArrays slab;
    std::vector<glm::vec3> faces;  // collision triangles, three points each
};

class UnderpassMesher {
public:
    static constexpr double FLOOR_DROP = 0.03;  // m the floor mesh lies below the floor profile
    static constexpr double WALL_FOOT = 0.3;    // m the walls reach below the floor
    static constexpr double RIM = 4.0;          // m, width of the collision strip beyond each wall top

    // The meshes and collision of `u`, relative to `centre` (world x/z, usually its rect's centre).
    [[nodiscard]] static UnderpassMeshes build(const UnderpassRecord& u, glm::dvec2 centre);
};

}  // namespace game
