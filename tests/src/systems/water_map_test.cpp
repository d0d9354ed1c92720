#include "src/systems/water_map.h"

#include <atomic>
#include <thread>

#include "engine/io/json_file.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class WaterMapTest : public GroundFixture {
protected:
    // A ring of world points as [lon, lat] pairs.
    static Json ring(std::initializer_list<glm::dvec2> points) {
        Json r = Json::array();
        for (const glm::dvec2 p : points) r.push_back(Json::parse(gps(p.x, p.y)));
        return r;
    }
    static Json rect(double x0, double z0, double x1, double z1) { return ring({{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}); }
};

TEST_F(WaterMapTest, MaskTellsBodiesAndDepthTellsSwimming) {
    // Two pixels west to east: a 1.0 m pond, then a 1.2 m canal; the third says a body beyond the list.
    const double west = -1.56, north = 47.22;
    Json doc = {{"bbox", {west, 47.21, -1.55, north}}, {"mask_step_m", 5.0},
                {"bodies", {{{"id", "pond"}, {"level", 4.0}, {"depth", 1.0}}, {{"id", "canal"}, {"level", 4.0}, {"depth", 1.2}}}}};
    WaterMap map;
    map.load_from(doc, 3, 1, {1, 0, 2, 0, 9, 0});
    const double lon_step = 5.0 / (111320.0 * std::cos((47.21 + north) / 2.0 * M_PI / 180.0));
    const auto at = [&](double col, double y) {
        const glm::dvec2 w = TerrainManager::gps_to_world(west + lon_step * col, north - 1e-6);
        return glm::dvec3(w.x, y, w.y);
    };
    ASSERT_TRUE(map.initialized());
    EXPECT_TRUE(map.is_over_water(at(0.5, 0.0)));
    EXPECT_FALSE(map.is_in_water(at(0.5, 0.0)));  // too shallow to swim
    EXPECT_TRUE(map.is_in_water(at(1.5, 4.4)));
    EXPECT_FALSE(map.is_in_water(at(1.5, 4.6)));  // above level + 0.5
    EXPECT_TRUE(map.is_in_water(at(1.5, 4.9), 1.0));
    EXPECT_EQ(map.body_at(at(-0.4, 0.0)), map.body_at(at(0.5, 0.0)));  // less than a pixel west: column 0
    EXPECT_EQ(map.body_at(at(2.5, 0.0)), nullptr);  // a number past the list is dry
    EXPECT_EQ(map.body_at(at(3.5, 0.0)), nullptr);
    EXPECT_EQ(map.water_level_at(at(5.0, 0.0)), WaterMap::LOIRE_LEVEL);
}

TEST_F(WaterMapTest, TilePiecesCutIslandsOutAndLeaveLandmarkWaterAlone) {
    Json river = {{"id", "river"}, {"kind", "river"}, {"level", 3.0}, {"depth", 6.0},
                  {"polygons", {{{"outer", rect(-50, 20, 150, 80)},
                                 {"holes", {rect(40, 40, 60, 60), rect(300, 40, 320, 60)}}}}}};
    Json mirror = {{"id", std::string(WaterMap::LANDMARK_BODIES)}, {"level", 9.99}, {"depth", 0.02},
                   {"polygons", {{{"outer", rect(500, 500, 600, 600)}}}}};
    WaterMap map;
    map.load_from({{"bodies", {river, mirror}}}, 0, 0, {});
    const std::shared_ptr<const WaterPieces> pieces = map.tile_water({0.0, 0.0}, 100.0);
    ASSERT_FALSE(pieces->empty());
    double area = 0.0;
    for (const WaterPiece& p : *pieces) {
        area += engine::geom::signed_area(p.polygon);
        EXPECT_EQ(p.rings, pieces->front().rings);  // one rings list for the whole polygon
        EXPECT_EQ(p.body->id, "river");
    }
    EXPECT_NEAR(area, 100.0 * 60.0 - 20.0 * 20.0, 0.5);
    EXPECT_EQ(pieces->front().rings->size(), 2U);  // the outer ring and the island; the far hole is not listed
    EXPECT_EQ(WaterMap::piece_at(*pieces, {50.0, 50.0}), nullptr);  // on the island
    EXPECT_NE(WaterMap::piece_at(*pieces, {30.0, 50.0}), nullptr);
    EXPECT_EQ(map.tile_water({0.0, 0.0}, 100.0), pieces);  // cached
    EXPECT_TRUE(map.tile_water({500.0, 500.0}, 100.0)->empty());
}

TEST_F(WaterMapTest, ABodysSurfaceSetWhileWorkersReadIsSeenWhole) {
    // One pixel of the mirror's body: the level set on the main thread is what a query answers.
    Json doc = {{"bbox", {-1.56, 47.21, -1.55, 47.22}}, {"mask_step_m", 5.0},
                {"bodies", {{{"id", "canal"}, {"level", 4.0}, {"depth", 2.0}}, {{"id", "miroir"}, {"level", 8.0}, {"depth", 0.02}}}}};
    WaterMap map;
    map.load_from(doc, 1, 1, {2, 0});
    ASSERT_EQ(map.body_index("miroir"), 1);
    EXPECT_EQ(map.body_index("absent"), -1);
    const glm::dvec3 on(-1.55999, 0.0, 47.21999);  // the north-west pixel
    const WaterBody* mirror = map.body_at_gps(on.x, on.z);
    ASSERT_NE(mirror, nullptr);
    map.set_body_surface(1, 8.02, true);
    EXPECT_DOUBLE_EQ(map.bodies()[1].level, 8.02);
    EXPECT_TRUE(map.bodies()[1].dry);
    EXPECT_DOUBLE_EQ(map.bodies()[0].level, 4.0);  // the others stay
    map.set_body_surface(7, 1.0, false);           // no such body: nothing
    map.set_body_surface(-1, 1.0, false);
    EXPECT_DOUBLE_EQ(map.bodies()[1].level, 8.02);

    // Two levels whose every byte differs: a reader that caught half of each would see a third
    // value. The reader runs on its own thread while the main thread flips the level.
    const double a = 8.02;
    const double b = -1.0e-300;
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<long> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const double v = mirror->level;
            if (v != a && v != b) torn.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 200000 || reads.load() < 1000; ++i) map.set_body_surface(1, (i % 2) ? a : b, (i % 2) != 0);
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(reads.load(), 1000);
}

TEST_F(WaterMapTest, NoWaterFileLeavesEverythingDry) {
    WaterMap map;
    map.load(data / "hydro" / "water.json", data / "hydro" / "water_mask.png");
    EXPECT_FALSE(map.initialized());
    ASSERT_EQ(logged.size(), 1U) << testing::PrintToString(logged);
    EXPECT_EQ(logged[0], "WaterZones: " + (data / "hydro" / "water.json").string() + " absent (tools/hydro/extract_water.py)");
    EXPECT_FALSE(map.is_over_water({0.0, 0.0, 0.0}));
    EXPECT_EQ(map.water_level_at({0.0, 0.0, 0.0}), 3.0);
}

}  // namespace
}  // namespace game
