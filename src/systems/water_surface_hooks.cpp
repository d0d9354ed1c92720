/*
 * Gives a finished tile's water the shared material: only direct children that are mesh instances
 * named LAYER are dressed, and nodes deeper down are not searched.
 */
#include "src/systems/water_surface_hooks.h"

#include "engine/map/tile_node.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/water_surface.h"

namespace game {

void WaterSurfaceHooks::tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& /*worker_result*/) {
    for (size_t i = 0; i < tile.child_count(); ++i) {
        auto* layer = dynamic_cast<engine::MeshInstance3D*>(tile.child(i));
        if (layer && layer->name() == LAYER) WaterSurface::dress(*layer);
    }
}

}  // namespace game
