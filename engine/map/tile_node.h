#pragma once
// A built map tile: the node "tile_3d_<x>_<y>" standing at the tile's north-west corner, with its
// prepared data and one mesh child per layer ("Ground", "Roads", "Buildings", ...).

#include <memory>
#include <string>

#include "engine/map/map_hooks.h"
#include "engine/scene3d/node3d.h"

namespace engine::map {

class TileNode : public Node3D {
public:
    TileNode(int x, int y, std::shared_ptr<const TileData> data);

    [[nodiscard]] static std::string node_name(int x, int y);

    [[nodiscard]] int tile_x() const { return x; }
    [[nodiscard]] int tile_y() const { return y; }
    // True once every layer stands in the tree.
    [[nodiscard]] bool is_loaded() const { return loaded; }
    [[nodiscard]] const TileData& data() const { return *tile_data; }
    [[nodiscard]] const std::shared_ptr<const TileData>& shared_data() const { return tile_data; }
    [[nodiscard]] const std::string& results_key() const { return key; }
    // Mesh children that hold at least one surface, anywhere below the tile.
    [[nodiscard]] int meshed_layer_count() const;

private:
    friend class MapStreamer;

    int x = 0;
    int y = 0;
    std::shared_ptr<const TileData> tile_data;
    std::string key;
    bool loaded = false;
};

}  // namespace engine::map
