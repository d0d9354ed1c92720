#pragma once
// One tile's walkable surfaces, as the walkable surface index stores them: the road and street
// triangles (tile-local x/z, absolute heights; the roads' ribbons and the paved squares as they
// are drawn) filed in a grid of 8 m cells covering the tile grown by the street margin, and the
// drapes (pitches) standing a little above the ground.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/map/tile_data.h"

namespace game {

struct SurfaceDrape {
    engine::geom::Ring poly;     // tile-local outline
    engine::geom::Rect2 rect;    // its bounds
    double offset = 0.0;         // m above the base ground
};

struct SurfaceTileIndex {
    static constexpr double CELL = 8.0;  // m

    glm::dvec2 origin{0.0};             // world x/z of the tile's north-west corner
    std::vector<glm::vec3> tris;        // three points a triangle
    int n = 0;                          // cells a side
    std::vector<uint32_t> starts;       // n × n + 1 first slots
    std::vector<uint32_t> items;        // position in tris of each filed triangle's first point
    std::vector<SurfaceDrape> drapes;

    [[nodiscard]] bool empty() const { return tris.empty() && drapes.empty(); }
    // The cell holding the tile-local point, clamped into the grid.
    [[nodiscard]] int cell_of(glm::dvec2 local) const;
};

// Builds a tile's index; pure, safe on any thread.
[[nodiscard]] SurfaceTileIndex build_surface_index(const engine::map::TileData& data, glm::dvec2 origin);
// Height of the triangle at the point in the x/z plane; false when outside or degenerate.
[[nodiscard]] bool triangle_height(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::dvec2 q, double& height);

}  // namespace game
