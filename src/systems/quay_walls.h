#pragma once
// QuayWalls: the stone walls of deep quay water (the Loire, canals, moats). Along every shore
// edge of such water stands a vertical wall from below the bed up to the quay top, with a strip
// of quay laid inland of it at that height: the map's ground, a coarse draped grid, only slopes
// down to the river bed, so the walls are what holds a swimmer and what a walker stands on at the
// edge. The quay top at a shore point is the ground QUAY_PROBE inland, and never less than
// QuayLadders::WALL_MIN_ABOVE over the water. Pure functions of the water map and the terrain,
// safe on any thread once both are loaded.

#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"

namespace game {

class WaterMap;
struct GlobalSlab;

// One shore edge of quay water, world ground-plane metres.
struct QuayWallEdge {
    glm::dvec2 a{0.0};
    glm::dvec2 b{0.0};
    glm::dvec2 inland{0.0};  // unit, away from the water
    double level = 0.0;      // m, the water surface
    double depth = 0.0;      // m
};

class QuayWalls {
public:
    static constexpr double QUAY_PROBE = 6.0;  // m inland where the quay top is read
    static constexpr double STRIP = 6.0;       // m of quay top laid inland of a wall
    static constexpr double BELOW_BED = 1.0;   // m a wall goes under the deepest bed
    static constexpr double SIDE_PROBE = 6.0;  // m, water probes on both sides of an edge
    static constexpr double GROUND_CELL = 5.0; // m, ground grid of tiles along quay water (the bed shows under it)

    // The water the walls stand along (any thread); none until given.
    static void use_water(std::shared_ptr<const WaterMap> water);
    [[nodiscard]] static std::shared_ptr<const WaterMap> water();
    // Whether quay water reaches into the world rectangle.
    [[nodiscard]] static bool has_walls_in(const engine::geom::Rect2& rect);

    // m, the quay top at shore point p whose land lies along `inland`.
    [[nodiscard]] static double top_at(glm::dvec2 p, glm::dvec2 inland, double level);
    // The shore edges of quay water within the world rectangle, clipped to it.
    [[nodiscard]] static std::vector<QuayWallEdge> edges_in(const WaterMap& water, const engine::geom::Rect2& rect);
    // Walls and quay strips of the tile at `origin` (world x/z), as tile-local triangles.
    [[nodiscard]] static std::vector<glm::vec3> collision_faces(const WaterMap& water, glm::dvec2 origin, double size);
    // The quay strips as walkable surfaces.
    [[nodiscard]] static std::vector<GlobalSlab> slabs(const WaterMap& water);
};

}  // namespace game
