#pragma once
// The demo tile a bench of the street dressing measures: the one holding the most of what the
// layer places (trees, furniture items), read once per program with its grid cell.

#include <filesystem>
#include <optional>

#include "engine/map/map_streamer.h"
#include "engine/map/tile_reader.h"

namespace bench {

struct BusiestTile {
    engine::map::TileData data;
    int cx = 0, cy = 0;  // the tile's cell in the grid
};

// The tile with the most `count(tile)`; an empty one when the demo city has no tiles.
template <typename Count>
BusiestTile busiest_tile(Count count) {
    BusiestTile best;
    std::size_t most = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(BRUMALINE_DATA_DIR) / "tiles3d/twm")) {
        std::optional<engine::map::TileData> t = engine::map::read_tile_file(entry.path());
        if (!t || count(*t) <= most) continue;
        most = count(*t);
        best.data = std::move(*t);
        best.cx = best.data.x;
        best.cy = best.data.y;
    }
    return best;
}

}  // namespace bench
