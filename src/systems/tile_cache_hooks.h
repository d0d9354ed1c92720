#pragma once
// The tile cache as the map streaming component uses it: the fingerprints warmed before the
// tile workers start, each tile's results key, and the layer "tuile" its results are read
// back from and stored in.

#include <memory>

#include "engine/map/map_hooks.h"

namespace game {

class TileCacheHooks : public engine::map::MapTileHooks, public engine::map::TileResultsCache {
public:
    // Main thread, before the first tile is asked of the workers.
    void warm_up() override;
    // Worker thread.
    std::string results_key(const engine::map::TileData& data, const std::filesystem::path& tile_file) override;
    std::optional<engine::io::Json> fetch(int x, int y, const std::string& key) override;
    void store(int x, int y, const std::string& key, engine::io::Json value) override;
    bool holds(int x, int y, const std::string& key) override;
};

}  // namespace game
