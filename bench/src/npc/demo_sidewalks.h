#pragma once
// The demo city's map tiles around the reference place, and their sidewalk lines registered as
// the map would register them (the benchmarks of the pedestrians). Needs BRUMALINE_DATA_DIR.

#include <vector>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include "bench/src/demo_city.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_reader.h"
#include "src/npc/sidewalk_hooks.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/startup_check.h"
#include "src/systems/terrain_manager.h"

namespace bench {

struct DemoTile {
    engine::map::TileData data;
    glm::dvec3 origin{0.0};
    int x = 0, y = 0;
};

// The demo tiles within `radius` tiles of the reference place.
inline const std::vector<DemoTile>& demo_tiles(int radius = 2) {
    static const std::vector<DemoTile> tiles = [radius] {
        std::vector<DemoTile> out;
        if (!bench::use_demo_city()) return out;
        const glm::dvec2 ref = game::TerrainManager::reference_position();
        const glm::ivec2 centre(glm::floor(ref));
        const auto dir = engine::os::Folders::data_dir() / game::StartupCheck::TILES_DIR;
        for (int dx = -radius; dx <= radius; ++dx) {
            for (int dy = -radius; dy <= radius; ++dy) {
                const int x = centre.x + dx, y = centre.y + dy;
                auto data = engine::map::read_tile_file(engine::map::MapStreamer::tile_file(dir, x, y));
                if (!data) continue;
                const glm::dvec2 corner = (glm::dvec2(x, y) - ref) * engine::map::MapStreamer::tile_size();
                out.push_back({std::move(*data), glm::dvec3(corner.x, 0.0, corner.y), x, y});
            }
        }
        return out;
    }();
    return tiles;
}

// Every demo tile registered; the busiest tile's centre.
inline glm::vec3 register_demo_network() {
    game::SidewalkNetwork::clear();
    size_t most = 0;
    glm::vec3 centre(0.0f);
    for (const DemoTile& t : demo_tiles()) {
        game::TileSidewalks walks = game::SidewalkHooks::lay_out(t.data, t.origin);
        if (walks.lines.size() > most) {
            most = walks.lines.size();
            const float half = static_cast<float>(engine::map::MapStreamer::tile_size() / 2.0);
            centre = glm::vec3(t.origin) + glm::vec3(half, 0.0f, half);
        }
        game::SidewalkNetwork::register_lines(game::SidewalkHooks::owner_id(t.x, t.y), std::move(walks.lines), walks.widths);
    }
    return centre;
}

}  // namespace bench
