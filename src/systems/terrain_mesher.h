#pragma once
// TerrainMesher: surfaces that lie on the terrain. Its main operation drapes a flat polygon over
// the terrain (or any height function) as a triangle list: a square grid of cells over the
// polygon, two triangles for each cell the polygon covers whole, clipped pieces along its edge,
// and holes cut where landmark and underpass ground cuts lie or where the caller asks.
// Polygons are (x, z) points local to an origin (world = local + origin); heights are world
// heights. Triangles face up, wound clockwise seen from above; uvs are local x and z in metres.
// Pure functions, safe on any thread once the ground cuts are loaded.

#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"
#include "src/systems/ribbon_mesher.h"

namespace game {

struct DrapeOptions {
    glm::dvec2 origin{0.0};                         // world x/z of the polygon's local (0, 0)
    double height_offset = 0.0;                     // m added to every vertex height
    std::span<const engine::geom::Ring> extra_holes;  // local polygons left out
    const GroundFunction* height_fn = nullptr;      // replaces the terrain height when given
    bool use_cuts = true;                           // leave the ground cuts out
};

class TerrainMesher {
public:
    // Appends the draped polygon (vertices, normals, uvs; no colours) to `out`.
    static void mesh_polygon(MeshArrays& out, std::span<const glm::dvec2> polygon, double cell_size,
                             const DrapeOptions& options = {});
    // m, the terrain height with bridge ramps at world x/z; 0 without a heightmap.
    [[nodiscard]] static double height_at(glm::dvec2 xz);
    // Appends one upward-facing triangle, or nothing for a near-vertical one.
    static void add_triangle(MeshArrays& out, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c);
    // The bounding rectangle of a polygon with at least one point.
    [[nodiscard]] static engine::geom::Rect2 polygon_rect(std::span<const glm::dvec2> polygon);
    // Every piece minus the hole, cut so that no result encloses the hole.
    [[nodiscard]] static std::vector<engine::geom::Ring> subtract(const std::vector<engine::geom::Ring>& pieces,
                                                                  std::span<const glm::dvec2> hole);
};

}  // namespace game
