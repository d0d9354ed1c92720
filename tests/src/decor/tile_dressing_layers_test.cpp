/*
 * Checks how TileDressingLayers turns a tile's furniture and the lamp dataset into named groups of
 * instance transforms. Furniture comes from the tile data itself, while lamps are read from
 * FurnitureData, which is shared state that the fixture clears around each test. A test fills
 * those inputs, calls one layer on an empty TileDressing and looks its groups up by name. The zone
 * test skips the groups and asks directly which model stands at a position.
 */
#include "src/decor/tile_dressing_layers.h"

#include <gtest/gtest.h>

#include "src/decor/furniture_models.h"
#include "src/decor/lamp_models.h"
#include "src/systems/furniture_data.h"
#include "src/systems/furniture_zones.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::map::FurnitureKind;

// The base fixture is set up first and torn down last, so FurnitureData is only changed while the
// ground it provides is in place.
class TileDressingLayersTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        FurnitureData::clear();
        FurnitureData::override(FurnitureData::LAMPS, std::make_shared<DataSet>());  // no lamps unless a test gives some
    }
    void TearDown() override {
        FurnitureData::clear();
        GroundFixture::TearDown();
    }
    // A tile at the world origin: a street along z = 100, 8 m wide.
    static engine::map::TileData tile() {
        engine::map::TileData data;
        data.tile_size = 400.0F;
        engine::map::TileRoad road;
        road.width = 8.0F;
        road.points = {{0.0F, 100.0F}, {400.0F, 100.0F}};
        data.roads.push_back(road);
        return data;
    }
    // The pointer refers into out.groups, so it holds only while that vector is left unchanged. A
    // missing name gives nullptr, which is why the tests assert on the result before reading it.
    static const engine::map::DressingGroup* group(const engine::map::TileDressing& out, std::string_view name) {
        for (const auto& g : out.groups) {
            if (g.name == name) return &g;
        }
        return nullptr;
    }
    // The rows are JSON arrays joined by commas, with their values in the order of the field list
    // here. lamp() writes that same order, so the two must change together.
    void set_lamps(const std::string& rows) const {
        const auto json = engine::io::try_parse_json(
            R"({"fields": ["lon", "lat", "model", "height", "colour", "light", "heading", "heads"], "lamps": [)" + rows + "]}");
        FurnitureData::override(FurnitureData::LAMPS, std::make_shared<DataSet>(FurnitureData::from_dict(*json.value, "lamps")));
    }
    // The dataset stores degrees, so the world position is converted back first. Twelve decimals
    // of a degree keep the rounding far below a millimetre, and a lamp placed in metres lands
    // where the test expects it.
    static std::string lamp(double x, double z, int model, double height, int colour, int light, double heading, int heads) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return engine::format("[%.12f, %.12f, %d, %g, %d, %d, %g, %d]", g.x, g.y, model, height, colour, light, heading, heads);
    }
};

TEST_F(TileDressingLayersTest, FurnitureStandsOffTheRoadOneGroupPerModelAndLevel) {
    engine::map::TileData data = tile();
    data.furniture = {
        {1, FurnitureKind::bench, {150.0F, 110.0F}, 90.0F},
        {2, FurnitureKind::bollard, {150.2F, 110.0F}, 0.0F},   // on the bench: the bench has priority
        {3, FurnitureKind::bollard, {200.0F, 100.0F}, 0.0F},   // on the centre line: pushed to the kerb
        {4, FurnitureKind::litter_bin, {220.0F, 120.0F}, 0.0F},
    };
    engine::map::TileDressing out;
    TileDressingLayers().furniture(out, data, glm::dvec3(0.0));
    const auto* bench = group(out, "bench_steel_bars_lod0");
    const auto* bench_far = group(out, "bench_steel_bars_lod1");
    const auto* bollard = group(out, "bollard_thin_lod0");
    const auto* basket = group(out, "basket_cylinder_lod0");
    ASSERT_NE(bench, nullptr);
    ASSERT_NE(bench_far, nullptr);
    ASSERT_NE(bollard, nullptr);
    ASSERT_NE(basket, nullptr);
    EXPECT_EQ(bench->parent, engine::map::FURNITURE_NODE);
    EXPECT_EQ(bench->transforms.size(), 1u);
    // Both levels of the bench must stand in exactly the same place, or it would jump when the
    // level changes.
    EXPECT_EQ(bench_far->transforms, bench->transforms);
    ASSERT_EQ(bollard->transforms.size(), 1u);  // the one on the bench was dropped
    const glm::vec4 at = bollard->transforms[0][3];
    EXPECT_NEAR(at.x, 200.0F, 1e-4F);
    // Half of the 8 m road is 4 m, then come the disc radius and a 0.01 m gap. The absolute value
    // accepts either kerb, since the bollard started exactly on the centre line.
    EXPECT_NEAR(std::abs(at.z - 100.0F), 4.0 + TileDressingLayers::MIN_RADIUS + 0.01, 1e-4);  // the thin bollard takes the smallest disc
    // A heading of 90° turns the bench's north (-z) to the east (+x).
    const glm::vec4 facing = bench->transforms[0] * glm::vec4(0.0F, 0.0F, -1.0F, 0.0F);
    EXPECT_NEAR(facing.x, 1.0F, 1e-5F);
    EXPECT_NEAR(facing.z, 0.0F, 1e-5F);
}

TEST_F(TileDressingLayersTest, ZonesGiveTheirModelWithinTheirRadius) {
    const FurnitureZone& zone = ZONES[1];  // curved granite benches
    ASSERT_EQ(zone.model, FurnitureModels::BENCH_GRANITE_CURVED);
    const glm::dvec2 centre = TerrainManager::gps_to_world(zone.lon, zone.lat);
    EXPECT_EQ(TileDressingLayers::model_at(FurnitureKind::bench, centre), FurnitureModels::BENCH_STEEL_BARS);  // not a model it replaces
    const FurnitureZone& bins = ZONES[3];
    const glm::dvec2 at = TerrainManager::gps_to_world(bins.lon, bins.lat);
    // Half a metre inside and half a metre outside the radius bracket the zone's edge: the zone's
    // own model on one side, the default basket on the other.
    EXPECT_EQ(TileDressingLayers::model_at(FurnitureKind::litter_bin, at + glm::dvec2(bins.radius - 0.5, 0.0)), bins.model);
    EXPECT_EQ(TileDressingLayers::model_at(FurnitureKind::litter_bin, at + glm::dvec2(bins.radius + 0.5, 0.0)),
              FurnitureModels::BASKET_CYLINDER);
    const FurnitureZone& bollards = ZONES[6];
    EXPECT_EQ(TileDressingLayers::model_at(FurnitureKind::bollard, TerrainManager::gps_to_world(bollards.lon, bollards.lat)),
              FurnitureModels::BOLLARD_BROWN);
}

TEST_F(TileDressingLayersTest, LampsTakeTheirMeshScaleAndInstanceData) {
    set_lamps(lamp(50, 50, LampModels::MAST_ARM, 4.0, LampModels::COLOUR_BRONZE, LampModels::LIGHT_SODIUM, 90, 2) + ", " +
              lamp(60, 50, LampModels::GLOBE, 4.1, 9, 7, 90, 2) + ", " +
              lamp(500, 50, LampModels::GLOBE, 4.1, 0, 0, 0, 1));  // another tile's
    engine::map::TileDressing out;
    TileDressingLayers().lamps(out, tile(), glm::dvec3(0.0));
    const auto* twin = group(out, "mast_arm_twin");
    const auto* globe = group(out, "globe");
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(globe, nullptr);
    // The lamp at x = 500 lies beyond the 400 m tile and adds nothing. The globe is given two
    // heads as well, yet it lands in the plain globe group.
    EXPECT_EQ(out.groups.size(), 2u);
    ASSERT_EQ(twin->transforms.size(), 1u);
    ASSERT_EQ(twin->custom.size(), 1u);
    EXPECT_EQ(twin->custom[0], LampModels::instance_custom(LampModels::COLOUR_BRONZE, true));
    EXPECT_NEAR(glm::length(glm::vec3(twin->transforms[0][1])), 0.6F, 1e-5F);  // 4 m on an 8 m mast, held at 0.6
    // The mast faces the road by its heading; the globe does not turn.
    EXPECT_NEAR((twin->transforms[0] * glm::vec4(0, 0, -1, 0)).x, 0.6F, 1e-5F);
    ASSERT_EQ(globe->transforms.size(), 1u);
    EXPECT_NEAR((globe->transforms[0] * glm::vec4(0, 0, -1, 0)).z, -1.0F, 1e-5F);
    // Colour 9 and light 7 in the row come out as bronze and warm, the fallbacks for codes that
    // are not known.
    EXPECT_EQ(globe->custom[0], LampModels::instance_custom(LampModels::COLOUR_BRONZE, false, LampModels::LIGHT_WARM));
}

}  // namespace
}  // namespace game
