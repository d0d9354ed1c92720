#pragma once
// A built map tile: the node "tile_3d_<x>_<y>" standing at the tile's north-west corner, with its
// prepared data and one mesh child per layer ("Ground", "Roads", "Buildings", ...).

#include <memory>
#include <string>
#include <vector>

#include "engine/map/dressing_layers.h"
#include "engine/map/map_hooks.h"
#include "engine/scene3d/node3d.h"

namespace engine::map {

class TileNode : public Node3D {
public:
    TileNode(int x, int y, std::shared_ptr<const TileData> data);

    [[nodiscard]] static std::string node_name(int x, int y);

    [[nodiscard]] int tile_x() const { return x_; }
    [[nodiscard]] int tile_y() const { return y_; }
    // True once every layer stands in the tree.
    [[nodiscard]] bool is_loaded() const { return loaded_; }
    [[nodiscard]] const TileData& data() const { return *tile_data_; }
    [[nodiscard]] const std::shared_ptr<const TileData>& shared_data() const { return tile_data_; }
    [[nodiscard]] const std::string& results_key() const { return key_; }
    // The map's own layers keep no arrays: the results cache holds them under results_key()
    // (engine::map::decode_tile_layer reads one back).
    [[nodiscard]] bool layers_held() const { return layers_held_; }
    // The building layer's lit shop-front records of the tile, flat.
    [[nodiscard]] const std::vector<float>& fronts() const { return fronts_; }
    // What the dressing layers placed on the tile.
    [[nodiscard]] const TileDressing& dressing() const { return dressing_; }
    // Mesh children that hold at least one surface, anywhere below the tile.
    [[nodiscard]] int meshed_layer_count() const;

private:
    friend class MapStreamer;

    int x_ = 0;
    int y_ = 0;
    std::shared_ptr<const TileData> tile_data_;
    std::string key_;
    std::vector<float> fronts_;
    TileDressing dressing_;
    bool layers_held_ = false;
    bool loaded_ = false;
};

}  // namespace engine::map
