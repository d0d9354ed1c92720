#pragma once
// A data folder with flat terrain around the centre of Nantes, and helpers that write data file
// positions from world metres, so that fixtures read as distances.

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/format.h"
#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "tests/support/data_folder_fixture.h"

namespace game {

class GroundFixture : public DataFolderTest {
public:
    static constexpr glm::dvec2 REPERE{-1.5536, 47.2184};

    // "[lon, lat]" of a world point.
    [[nodiscard]] static std::string gps(double x, double z) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return engine::format("[%.12f, %.12f]", g.x, g.y);
    }

protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        TerrainManager::clear();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y));
        logged.clear();
    }
    void TearDown() override {
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }

    // A 2 × 2 heightmap over the whole city, every sample `height` m.
    void load_flat_terrain(double height) {
        const std::string dir(TerrainManager::HEIGHTMAP_DIR);
        write(dir + "/heightmap_25m_metadata.json",
              R"({"width": 2, "height": 2, "resolution_m": 25, "min_elevation": 0.0, "max_elevation": 100.0,
                  "bbox": {"min_lon": -1.70, "max_lon": -1.40, "min_lat": 47.10, "max_lat": 47.30}})");
        const auto raw = static_cast<int>(height * 65535.0 / 100.0 + 0.5);
        std::string bytes;
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>(raw & 0xFF));
            bytes.push_back(static_cast<char>(raw >> 8));
        }
        write(dir + "/heightmap_25m.raw", bytes);
        ASSERT_TRUE(TerrainManager::load_heightmap(data / dir));
        logged.clear();
    }
};

}  // namespace game
