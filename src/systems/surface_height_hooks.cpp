/*
 * Adapts the map's tile callbacks to the static `SurfaceHeight` functions, reducing 3D origins to
 * x/z on the way. A worker brackets a tile's build with `begin_worker` and `end_worker`; the index
 * travels back as an untyped pointer, which `tile_ready` casts to its real type and hands to
 * `adopt`.
 */
#include "src/systems/surface_height_hooks.h"

#include "engine/core/node.h"
#include "engine/map/tile_node.h"
#include "src/systems/surface_height.h"

namespace game {
namespace {

glm::dvec2 xz(glm::dvec3 origin) { return {origin.x, origin.z}; }

// Derived from the tile's indices, so `tile_ready` and `release` name the same tile by exactly the
// same origin.
glm::dvec2 origin_of(const engine::map::TileNode& tile) {
    return SurfaceHeight::tile_origin({tile.tile_x(), tile.tile_y()});
}

}  // namespace

void SurfaceHeightHooks::warm_up() { SurfaceHeight::warm_up(map_ ? map_->tree() : nullptr); }

void SurfaceHeightHooks::begin_worker(const engine::map::TileData& data, glm::dvec3 origin) {
    SurfaceHeight::begin_worker(data, xz(origin));
}

std::shared_ptr<void> SurfaceHeightHooks::end_worker(const engine::map::TileData&, glm::dvec3) {
    // The const is dropped just to fit `shared_ptr<void>`; `tile_ready` puts it back.
    return std::const_pointer_cast<SurfaceTileIndex>(SurfaceHeight::end_worker());
}

std::vector<glm::vec3> SurfaceHeightHooks::collision_faces(const engine::map::TileData& data, glm::dvec3 origin) {
    return SurfaceHeight::collision_faces(data, xz(origin));
}

std::string SurfaceHeightHooks::collision_cache_key(int x, int y) { return SurfaceHeight::collision_cache_key(x, y); }

void SurfaceHeightHooks::prepare(const std::shared_ptr<const engine::map::TileData>& data, glm::dvec3 origin) {
    SurfaceHeight::prepare(data, xz(origin), true);
}

void SurfaceHeightHooks::tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) {
    SurfaceHeight::adopt(origin_of(tile), std::static_pointer_cast<const SurfaceTileIndex>(worker_result));
}

void SurfaceHeightHooks::release(engine::map::TileNode& tile) { SurfaceHeight::release(origin_of(tile)); }

}  // namespace game
