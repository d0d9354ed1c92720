#pragma once
// SquareGroups: sorts points into square grid cells (the tile finishing cuts instanced objects
// into chunk squares with it).

#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

class SquareGroups {
public:
    // Cells in the order of their first point, each with its point indices in ascending order.
    using Groups = std::vector<std::pair<glm::ivec2, std::vector<int>>>;

    // Point i lies in cell (floor(x / cell), floor(z / cell)) of points[i] + origin (origin in
    // x/z, m); with grid > 0 the cell is clamped to 0 .. grid - 1 on both axes.
    [[nodiscard]] static Groups of(const std::vector<glm::vec3>& points, double cell, glm::dvec2 origin = {0.0, 0.0},
                                   int grid = 0);
};

}  // namespace game
