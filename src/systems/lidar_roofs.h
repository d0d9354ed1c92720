#pragma once
// LidarRoofs: roofs measured by lidar, a gutter height and triangles per building, found by the
// building layer from a point of the building (the roof whose reference point is nearest,
// strictly within 25 m) and drawn instead of a generated roof.
//
// Static service. The roofs load once in the run from data/lidar/roofs.json.gz at the first
// call (the reference tile is set before the first tile builds and stays); a missing file means
// no lidar roofs, silently.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/io/json_file.h"
#include "src/systems/ribbon_mesher.h"

namespace game {

struct LidarRoof {
    glm::dvec2 reference{0.0};      // world x/z of the roof's reference point
    float gutter = 0.0F;            // m
    std::vector<glm::dvec3> tris;   // world (x, height, z), three vertices per triangle
};

class LidarRoofs {
public:
    static constexpr std::string_view FILE = "lidar/roofs.json.gz";
    static constexpr double CELL = 50.0;
    static constexpr double MATCH_DIST = 25.0;

    // The roof whose reference point is nearest to the point, strictly within MATCH_DIST; on
    // equal distances the first met (cell column, then row, then file order). nullptr when none.
    [[nodiscard]] static const LidarRoof* lookup(glm::dvec2 world_xz);
    [[nodiscard]] static std::size_t count();
    // Appends the triangles to a roof's arrays, each turned to face up (its two last vertices
    // swapped when needed, clockwise seen from above), with its normal, the UV (x, z) and `color`.
    static void add_roof_mesh(MeshArrays& out, std::span<const glm::dvec3> tris, glm::vec4 color);
    // Builds the roofs from a parsed document, replacing those loaded.
    static void load_data(const engine::io::Json& data);
    static void clear();
};

}  // namespace game
