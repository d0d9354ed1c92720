#pragma once
// TreeNodes: the instanced nodes of a standing tile's trees, made on the main thread from the
// groups the tree layer placed (TileNode::dressing()), under the tile's child "Trees", each with
// its level's reach: near trees to the near distance, far trees from there to the middle one,
// both casting the sun's shadows with their own shaders, and the shared impostor cards from
// there to the impostor reach. The near and far sets cover a whole tile: each of their trees is
// culled on its own, by its own distance, in the view and in each shadow cascade.

#include "engine/scene3d/node3d.h"
#include "src/decor/tree_layer.h"

namespace engine::map {
class TileNode;
}

namespace game {

class TreeNodes {
public:
    // Adds the nodes once per tile (nothing when its "Trees" child already holds them).
    static void build(engine::map::TileNode& tile, const TreeDistances& distances);
    // The same for any node standing at a tile's corner, from the groups placed for it.
    static void build(engine::Node3D& tile, const engine::map::TileDressing& dressing, const TreeDistances& distances);
};

}  // namespace game
