/*
 * Forwards the map's per-tile cache calls to the static TileCache, always with RESULTS_LAYER, so
 * that a result stored for a tile under a key is looked up in that same layer by fetch and holds;
 * the adapter keeps no state itself.
 */
#include "src/systems/tile_cache_hooks.h"

#include "src/systems/tile_cache.h"

namespace game {

void TileCacheHooks::warm_up() { TileCache::warm_up(); }

std::string TileCacheHooks::results_key(const engine::map::TileData& data, const std::filesystem::path& tile_file) {
    return TileCache::results_key(data.x, data.y, tile_file);
}

std::optional<engine::io::Json> TileCacheHooks::fetch(int x, int y, const std::string& key) {
    return TileCache::fetch(TileCache::RESULTS_LAYER, x, y, key);
}

void TileCacheHooks::store(int x, int y, const std::string& key, engine::io::Json value) {
    TileCache::store(TileCache::RESULTS_LAYER, x, y, key, std::move(value));
}

bool TileCacheHooks::holds(int x, int y, const std::string& key) {
    return TileCache::has_entry(TileCache::RESULTS_LAYER, x, y, key);
}

}  // namespace game
