/*
 * Names a tile's node and counts, by walking the tree below it, the mesh nodes that hold surfaces.
 */
#include "engine/map/tile_node.h"

#include "engine/core/format.h"
#include "engine/scene3d/mesh_instance3d.h"

namespace engine::map {

TileNode::TileNode(int tx, int ty, std::shared_ptr<const TileData> data)
    : Node3D(node_name(tx, ty)), x_(tx), y_(ty), tile_data_(std::move(data)) {}

std::string TileNode::node_name(int x, int y) { return format("tile_3d_%d_%d", x, y); }

namespace {

// Recurses into each child, whether or not it was counted itself; `n` is left out of its own
// total.
int count_meshed(const Node& n) {
    int count = 0;
    for (const auto& c : n.get_children()) {
        if (const auto* mi = dynamic_cast<const MeshInstance3D*>(c.get()); mi && mi->surface_count() > 0) ++count;
        count += count_meshed(*c);
    }
    return count;
}

}  // namespace

int TileNode::meshed_layer_count() const { return count_meshed(*this); }

}  // namespace engine::map
