#pragma once
// WaterSurfaceHooks: the map tiles' hook that draws each tile's layer "Water" with the shared
// water material (WaterSurface), so that the water's look, the quality presets and the previous
// look reach the surfaces the player sees. It must come before the tile finishing hooks, whose
// cells copy the layer's material.

#include "engine/map/map_hooks.h"

namespace game {

class WaterSurfaceHooks : public engine::map::MapTileHooks {
public:
    static constexpr const char* LAYER = "Water";

    void tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) override;
};

}  // namespace game
