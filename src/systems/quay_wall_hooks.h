#pragma once
// QuayWallHooks: the map tiles' hooks that draw the quay walls and the quay-top strips along
// deep quay water (QuayWalls) as each tile's layer "QuayWalls". The triangles are made on the
// tile's worker thread, the mesh on the main thread when the tile stands.

#include <memory>

#include "engine/map/map_hooks.h"

namespace game {

class QuayWallHooks : public engine::map::MapTileHooks {
public:
    static constexpr const char* LAYER = "QuayWalls";

    std::shared_ptr<void> end_worker(const engine::map::TileData& data, glm::dvec3 origin) override;
    void tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) override;
};

}  // namespace game
