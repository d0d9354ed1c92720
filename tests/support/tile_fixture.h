#pragma once
// Small prepared tiles written into a temporary folder, for tests of the map and of whatever
// stands on it. Each tile has `buildings` square buildings and `roads` straight roads, and
// with `covers` a ground cover of each kind and a piece of water.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/io/atomic_file.h"
#include "engine/map/map_coords.h"
#include "engine/map/tile_reader.h"
#include "engine/map/tile_writer.h"

namespace test_support {

struct TileBlock {
    int x0 = 32483;      // first column
    int y0 = 22992;      // first row
    int columns = 3;
    int rows = 3;
    int buildings = 200; // per tile, at most 400
    int roads = 60;      // per tile
    bool covers = false; // a park, a paved square and a pond in the tile's south-east corner
};

inline engine::map::TileData make_tile(int tx, int ty, const TileBlock& block) {
    engine::map::TileData t;
    t.x = tx;
    t.y = ty;
    t.tile_size = static_cast<float>(engine::map::TILE_SIZE);
    for (int i = 0; i < block.buildings; ++i) {
        const float x = 10.0f + 20.0f * static_cast<float>(i % 20);
        const float z = 10.0f + 20.0f * static_cast<float>(i / 20);
        engine::map::TileBuilding b;
        b.id = static_cast<uint64_t>(tx) * 1000u + static_cast<uint64_t>(i);
        b.height = 12;
        b.rings = {{{x, z}, {x + 8, z}, {x + 8, z + 8}, {x, z + 8}}};
        t.buildings.push_back(b);
    }
    for (int r = 0; r < block.roads; ++r) {
        engine::map::TileRoad road;
        road.width = 6;
        const float z = 5.0f + 6.0f * static_cast<float>(r);
        road.points = {{5.0f, z}, {400.0f, z}};
        t.roads.push_back(road);
    }
    if (block.covers) {
        const float s = static_cast<float>(engine::map::TILE_SIZE);
        const auto square = [s](float x0, float z0) {
            return engine::map::TileRing{{x0, z0}, {x0 + 0.1f * s, z0}, {x0 + 0.1f * s, z0 + 0.1f * s}, {x0, z0 + 0.1f * s}};
        };
        engine::map::TileArea park;
        park.kind = engine::map::AreaKind::park;
        park.rings = {square(0.6f * s, 0.85f * s)};
        engine::map::TileArea paved;
        paved.kind = engine::map::AreaKind::pedestrian;
        paved.rings = {square(0.75f * s, 0.85f * s)};
        t.areas = {park, paved};
        engine::map::TileWater pond;
        pond.kind = "pond";
        pond.level = 1.0f;
        pond.ring = square(0.88f * s, 0.88f * s);
        t.water.push_back(pond);
    }
    return t;
}

// Writes the block into a folder named after `name` and this process; returns the folder.
inline std::filesystem::path write_tile_block(const std::string& name, const TileBlock& block = {}) {
    const auto dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (int ty = block.y0; ty < block.y0 + block.rows; ++ty) {
        for (int tx = block.x0; tx < block.x0 + block.columns; ++tx) {
            const std::string bytes = engine::map::encode_tile_file(make_tile(tx, ty, block));
            (void)engine::io::write_file_atomic(dir / engine::map::tile_file_name(16, tx, ty), bytes, "test");
        }
    }
    return dir;
}

}  // namespace test_support
