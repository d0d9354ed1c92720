#include "src/systems/tile_building_layer.h"

#include "engine/geom/polygon2d.h"
#include "tests/src/systems/building_data_fixture.h"

namespace game {
namespace {

using engine::map::BuildingFootprint;

class TileBuildingLayerTest : public BuildingDataTest {
protected:
    // Footprints of tile-local outlines, on flat ground at 2 m, 9 m high.
    void footprints(const std::vector<std::vector<glm::dvec2>>& outlines) {
        outlines_ = outlines;
        sources_.assign(outlines.size(), engine::map::TileBuilding{});
        list_.clear();
        for (size_t i = 0; i < outlines_.size(); ++i) {
            sources_[i].id = 1000 + i;
            BuildingFootprint fp;
            fp.source = &sources_[i];
            fp.outline = outlines_[i];
            fp.ground = 2.0F;
            fp.base = 2.0F;
            fp.top = 11.0F;
            fp.levels = 3;
            list_.push_back(fp);
        }
    }
    std::vector<std::vector<glm::dvec2>> outlines_;
    std::vector<engine::map::TileBuilding> sources_;
    std::vector<BuildingFootprint> list_;
};

TEST_F(TileBuildingLayerTest, EachFootprintGetsWhatEveryTableSaysOfIt) {
    const glm::dvec2 origin(100, 100);
    write_gz(std::string(BdTopoIndex::FILE),
             R"({"batiments": [{"p": )" + pairs(rect(98, 100, 121, 111)) + R"(, "a": 1900, "h": 14.5}]})");
    write_gz(std::string(BuildingTags::FILE),
             R"({"buildings": [{"p": [)" + flat(rect(100, 100, 120, 110)) + R"(], "m": "brick"}], "shops": [)" +
                 engine::format("[1, %s], [2, %s]", flat({{122, 105}}).c_str(), flat({{200, 200}}).c_str()) + "]}");
    const glm::dvec2 g = TerrainManager::world_to_gps({110, 105});
    write_gz(std::string(LidarRoofs::FILE),
             engine::format(R"({"roofs": {"%.9f,%.9f": {"g": 8.5, "t": [%s, 10, %s, 12, %s, 10]}}})", g.x, g.y,
                            flat({{110, 105}}).c_str(), flat({{114, 105}}).c_str(), flat({{110, 109}}).c_str()));
    write_gz(std::string(BuildingPassages::FILE),
             R"({"whole": [], "parts": [{"p": [)" + flat(rect(100, 100, 106, 110)) + R"(], "ml": 1}, {"p": [)" +
                 flat(rect(114, 100, 120, 110)) + R"(], "mh": 40}], "ways": []})");
    // The building, and one 200 m away that no table knows.
    footprints({rect(0, 0, 20, 10), rect(200, 0, 210, 10)});

    TileBuildingLayer::TileLookups found;
    TileBuildingLayer::look_up_tile(found, list_, origin);
    ASSERT_EQ(found.buildings.size(), 2U);
    const TileBuildingLayer::Lookups& known = found.buildings[0];
    EXPECT_TRUE(known.bd.found);
    EXPECT_EQ(known.bd.a, 1900);
    ASSERT_NE(known.tags, nullptr);
    EXPECT_EQ(known.tags->value("m", ""), "brick");
    ASSERT_NE(known.lidar, nullptr);
    EXPECT_FLOAT_EQ(known.lidar->gutter, 8.5F);
    EXPECT_EQ(known.whole, nullptr);
    ASSERT_EQ(known.openings.size(), 2U);
    ASSERT_EQ(known.ceilings.size(), 2U);
    for (size_t i = 0; i < 2; ++i) {
        const engine::geom::Rect2 box = engine::geom::bounds_of(known.openings[i].poly);
        const glm::dvec2 centre = (box.min + box.max) * 0.5;
        // One level above the ground; a ceiling above the walls stops under the roof.
        EXPECT_FLOAT_EQ(known.ceilings[i], centre.x < 10 ? 5.0F : 11.0F) << centre.x;
    }
    // The shop 2 m off the east façade is the tile's; the one 80 m away is not.
    ASSERT_EQ(found.shops.size(), 1U);
    EXPECT_EQ(found.shops[0].kind, BuildingTags::SHOP_RETAIL);

    const TileBuildingLayer::Lookups& unknown = found.buildings[1];
    EXPECT_FALSE(unknown.bd.found);
    ASSERT_NE(unknown.tags, nullptr);
    EXPECT_TRUE(unknown.tags->empty());
    EXPECT_EQ(unknown.lidar, nullptr);
    EXPECT_TRUE(unknown.openings.empty());
}

TEST_F(TileBuildingLayerTest, TheInnerPointLiesInsideBentOutlines) {
    const std::vector<std::vector<glm::dvec2>> outlines = {
        rect(0, 0, 10, 10),
        // An L whose mean of points falls in the notch.
        {{0, 0}, {30, 0}, {30, 2}, {2, 2}, {2, 30}, {0, 30}},
        // A U, clockwise.
        {{0, 0}, {0, 20}, {4, 20}, {4, 4}, {16, 4}, {16, 20}, {20, 20}, {20, 0}},
    };
    for (const std::vector<glm::dvec2>& outline : outlines) {
        EXPECT_TRUE(engine::geom::point_in_polygon(outline, TileBuildingLayer::inner_point(outline))) << outline.size();
    }
}

}  // namespace
}  // namespace game
