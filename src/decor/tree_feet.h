#pragma once
// TreeFeet: the world positions of the tree feet of the loaded map tiles, read from each
// tile's impostor group under "Trees" (every tree of a tile has one impostor instance, so each
// tree is read once). It scans a few tiles per call, indexes the feet on a 64 m grid, raises a
// revision at every change and keeps the rectangle that changed. The leaf litter drives the
// scan. Main thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {
class Node;
class SceneTree;
}  // namespace engine

namespace engine::map {
struct TileDressing;
}

namespace game {

// A world rectangle in x and z; the empty one is all zeros.
struct FootRect {
    glm::dvec2 position{0.0};
    glm::dvec2 size{0.0};

    [[nodiscard]] bool is_null() const { return position == glm::dvec2(0.0) && size == glm::dvec2(0.0); }
    [[nodiscard]] glm::dvec2 end() const { return position + size; }
    bool operator==(const FootRect&) const = default;
};

class TreeFeet {
public:
    static constexpr int TILES_PER_CALL = 6;
    static constexpr double CELL = 64.0;  // m

    // (x, y, z, weight): the world position of a tree and its leaf-litter weight.
    using Foot = glm::vec4;

    // Scans the next tiles of the map (all the pass's remaining ones with `all`); true when
    // the revision changed. No "Map" node: false.
    static bool scan(engine::SceneTree& tree, bool all = false);
    // The feet of one tile's impostor groups, in world space (the tile node's transform).
    [[nodiscard]] static std::vector<Foot> read(const engine::Node& tile, const engine::map::TileDressing& dressing);
    // What a child of "Map" placed: a map tile's dressing, null for another node. Tests give
    // their own; empty: the map's tiles.
    using TileSource = std::function<const engine::map::TileDressing*(const engine::Node&)>;
    static void set_tile_source(TileSource source);
    // Every foot whose (x, z) lies in the rectangle, minimum edges in, maximum edges out.
    [[nodiscard]] static std::vector<Foot> in_rect(const FootRect& rect);
    // The changed rectangle (the empty one when nothing changed), then forgets it.
    [[nodiscard]] static FootRect take_changed();
    [[nodiscard]] static int64_t revision();
    // The cell of a world point.
    [[nodiscard]] static std::pair<int64_t, int64_t> cell_of(double x, double z);
    // Forgets everything and raises the revision.
    static void clear();
};

}  // namespace game
