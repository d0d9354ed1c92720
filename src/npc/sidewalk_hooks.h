#pragma once
// SidewalkHooks: the map's side of the sidewalk network. The worker that builds a tile lays out
// the tile's walking lines: the centre lines of the sidewalks its roads carry (on the sides the
// tile flags), stopped short of the junctions so that neighbouring sidewalks meet at the
// corners, and the centre lines of its walks (pedestrian streets and quays as open walks of at
// least OPEN_WIDTH, footways, steps and paths at their own widths), in world metres at walking
// height. The lines travel back with the tile and are registered on the main thread when it
// stands, under the tile's owner id; they are withdrawn when the tile leaves the window.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/map/map_hooks.h"

namespace game {

// A tile's walking lines and their walkable widths (m), one per line.
struct TileSidewalks {
    std::vector<std::vector<glm::vec3>> lines;
    std::vector<float> widths;
};

class SidewalkHooks : public engine::map::MapTileHooks {
public:
    static constexpr double CORNER_REACH = 0.5;   // m, road points this close meet at a junction

    // The positive owner id of tile (x, y) in the sidewalk network, distinct for every tile of
    // a window narrower than 32768 tiles.
    [[nodiscard]] static int owner_id(int x, int y);
    // The walking lines of a tile whose north-west corner is `origin` (any thread).
    [[nodiscard]] static TileSidewalks lay_out(const engine::map::TileData& data, glm::dvec3 origin);

    std::shared_ptr<void> end_worker(const engine::map::TileData& data, glm::dvec3 origin) override;
    void tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) override;
    void release(engine::map::TileNode& tile) override;
};

}  // namespace game
