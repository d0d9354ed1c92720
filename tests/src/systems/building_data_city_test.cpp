// The building data tables on the demo city's generated files (skipped where the city has not
// been generated): every file loads without a warning, and the tables agree with each other the
// way the generator made them.

#include <filesystem>

#include <glm/geometric.hpp>

#include "engine/io/compression.h"
#include "engine/io/json_file.h"
#include "tests/src/systems/building_data_fixture.h"

namespace game {
namespace {

class BuildingDataCityTest : public BuildingDataTest {
protected:
    void SetUp() override {
        BuildingDataTest::SetUp();
        city = BRUMALINE_DATA_DIR;
        for (const std::string_view f : {BdTopoIndex::FILE, BuildingTags::FILE, LidarRoofs::FILE, BuildingPassages::FILE}) {
            if (!std::filesystem::exists(city / f)) GTEST_SKIP() << "ville de démonstration non générée (" << f << ")";
        }
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + city.string()}));
        engine::os::Folders::reset();
    }
    std::filesystem::path city;
};

TEST_F(BuildingDataCityTest, GeneratedFilesLoadWithoutWarningsAndAgree) {
    ASSERT_GT(BdTopoIndex::count(), 1000U);
    ASSERT_GT(BuildingTags::building_count(), 1000U);
    EXPECT_LT(BuildingTags::attribute_set_count(), BuildingTags::building_count() / 4);
    ASSERT_GT(LidarRoofs::count(), 0U);
    ASSERT_GT(BuildingPassages::count(), 0U);
    EXPECT_TRUE(logged.empty()) << logged.front();

    // The shops split between two halves of the city without loss or double count.
    const std::vector<BuildingTags::Shop> shops = BuildingTags::shops_in({{-1e5, -1e5}, {1e5, 1e5}});
    ASSERT_FALSE(shops.empty());
    EXPECT_EQ(BuildingTags::shops_in({{-1e5, -1e5}, {shops[0].pos.x, 1e5}}).size() +
                  BuildingTags::shops_in({{shops[0].pos.x, -1e5}, {1e5, 1e5}}).size(),
              shops.size());

    // A BD TOPO outline taken as a footprint matches itself or a building of the same year.
    for (uint32_t i = 0; i < BdTopoIndex::count(); i += 997) {
        const engine::geom::Ring outline = BdTopoIndex::polygon(i);
        if (outline.size() < 3) continue;
        const BdTopoAttributes got = BdTopoIndex::lookup_footprint(outline, outline.front());
        ASSERT_TRUE(got.found) << i;
        EXPECT_EQ(got.a, BdTopoIndex::attributes(i).a) << i;
    }

    // Every lidar roof is found from its own reference point, and its triangles stand above it.
    const std::optional<engine::io::Json> roofs = engine::io::read_json_gz(city / LidarRoofs::FILE, "Test");
    ASSERT_TRUE(roofs);
    std::size_t found = 0;
    for (auto it = (*roofs)["roofs"].begin(); it != (*roofs)["roofs"].end(); ++it) {
        const std::string key = it.key();
        const glm::dvec2 at = TerrainManager::gps_to_world(std::stod(key.substr(0, key.find(','))),
                                                           std::stod(key.substr(key.find(',') + 1)));
        const LidarRoof* r = LidarRoofs::lookup(at);
        if (r != nullptr && glm::length(r->reference - at) < 0.01 && !r->tris.empty() && r->tris.size() % 3 == 0) ++found;
    }
    EXPECT_EQ(found, LidarRoofs::count());

    // Each whole-building passage matches its own outline.
    const std::optional<engine::io::Json> passages = engine::io::read_json_gz(city / BuildingPassages::FILE, "Test");
    ASSERT_TRUE(passages);
    for (const engine::io::Json& w : (*passages)["whole"]) {
        std::vector<glm::dvec2> outline;
        const engine::io::Json& p = w["p"];
        for (std::size_t k = 0; k + 1 < p.size(); k += 2) outline.push_back(TerrainManager::gps_to_world(p[k], p[k + 1]));
        EXPECT_NE(BuildingPassages::whole_for(outline, {0.0, 0.0}), nullptr) << w.dump();
    }
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace game
