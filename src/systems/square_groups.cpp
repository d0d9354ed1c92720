/*
 * Files each point under its grid cell by a linear search through the groups found so far, which
 * keeps the cells in first-seen order without a sort.
 */
#include "src/systems/square_groups.h"

#include <algorithm>

#include "src/systems/tile_chunks.h"

namespace game {

SquareGroups::Groups SquareGroups::of(const std::vector<glm::vec3>& points, double cell, glm::dvec2 origin, int grid) {
    Groups out;
    if (cell <= 0.0) return out;
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::ivec2 c = TileChunks::cell_of(points[i].x + origin.x, points[i].z + origin.y, cell, grid);
        auto it = std::find_if(out.begin(), out.end(), [c](const auto& g) { return g.first == c; });
        if (it == out.end()) {
            out.push_back({c, {}});
            // push_back may move the storage, so the iterator is taken anew.
            it = out.end() - 1;
        }
        it->second.push_back(static_cast<int>(i));
    }
    return out;
}

}  // namespace game
