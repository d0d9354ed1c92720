// The tile cache's key follows the building data files: the tile layers read them, so a tile
// built with one version of them is never served with another.

#include "src/systems/tile_cache.h"
#include "tests/src/systems/building_data_fixture.h"

namespace game {
namespace {

class BuildingDataCacheTest : public BuildingDataTest {
protected:
    void SetUp() override {
        BuildingDataTest::SetUp();
        use_args({"--user-dir=" + (data / "user").string()});
        write("hydro/water.json", "{\"bodies\": []}");
        write("zone.json", "{\"tiles\": {}}");
        write("tiles3d/twm/tile_16_10_20.twm", "tuile 10 20");
        TileCache::clear();
    }
    void TearDown() override {
        TileCache::clear();
        BuildingDataTest::TearDown();
    }
    [[nodiscard]] std::string key() const { return TileCache::results_key(10, 20, data / "tiles3d/twm/tile_16_10_20.twm"); }
};

TEST_F(BuildingDataCacheTest, EachBuildingFileChangesTheTileKey) {
    std::string before = key();
    for (const std::string_view file : {BdTopoIndex::FILE, BuildingTags::FILE, LidarRoofs::FILE, BuildingPassages::FILE}) {
        SCOPED_TRACE(std::string(file));
        write_gz(std::string(file), "{}");
        TileCache::clear();  // a new run
        const std::string added = key();
        EXPECT_NE(added, before);
        write_gz(std::string(file), "{\"v\": 2}");
        TileCache::clear();
        const std::string changed = key();
        EXPECT_NE(changed, added);
        before = changed;
    }
    TileCache::clear();
    EXPECT_EQ(key(), before);
}

}  // namespace
}  // namespace game
