#include "src/systems/surface_height.h"

#include <cmath>
#include <thread>

#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread.h"
#include "engine/map/map_surfaces.h"
#include "engine/map/tile_format.h"
#include "engine/map/tile_writer.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/surface_height_internal.h"
#include "src/systems/tile_cache.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/moored_boats_data.h"
#include "src/systems/underpasses.h"
#include "src/systems/water_zones.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::map::TileData;
using engine::map::TileRoad;
constexpr double S = engine::map::TILE_SIZE;
constexpr double GROUND = 20.0;
constexpr double ROAD = GROUND + SurfaceHeight::ROAD_LIFT;

TileRoad road(float x0, float z0, float x1, float z1, float width, uint8_t flags = 0) {
    TileRoad r;
    r.width = width;
    r.flags = flags;
    r.points = {{x0, z0}, {x1, z1}};
    return r;
}

class SurfaceHeightTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        engine::jobs::claim_main_thread_if_unset();  // the table answers the main thread only
        reset();
        load_flat_terrain(GROUND);
        SurfaceHeight::set_index_unloaded(false);
    }
    void TearDown() override {
        reset();
        SurfaceHeight::set_index_unloaded(true);
        GroundFixture::TearDown();
    }
    static void reset() {
        SurfaceHeight::clear();
        BridgeDecks::clear();
        Underpasses::clear();
        LandmarkExclusions::clear();
        MooredBoatsData::clear();
    }

    // The tile holding the world origin, its own key and world corner.
    [[nodiscard]] static glm::ivec2 home() { return SurfaceHeight::tile_key({1.0, 1.0}); }
    [[nodiscard]] static glm::dvec2 corner(glm::ivec2 k = home()) { return SurfaceHeight::tile_origin(k); }

    // Hands a tile to the index as the map does: data, then its worker-built index.
    static void stand_tile(glm::ivec2 k, std::vector<TileRoad> roads, std::vector<engine::map::TileArea> areas = {}) {
        auto data = std::make_shared<TileData>();
        data->x = k.x;
        data->y = k.y;
        data->tile_size = static_cast<float>(S);
        data->roads = std::move(roads);
        data->areas = std::move(areas);
        SurfaceHeight::prepare(data, corner(k), true);
        SurfaceHeight::begin_worker(*data, corner(k));
        SurfaceHeight::adopt(corner(k), SurfaceHeight::end_worker());
    }

    // A road deck 5 m above the ground along z across x = 200 (tile-local), and a rail deck at x = 300.
    void write_decks() {
        const glm::dvec2 c = corner();
        const auto deck = [&](const char* id, const char* kind, double x, double h) {
            return engine::format(R"({"id": "%s", "name": "%s", "kind": "%s", "layer": 0,
                "outline": [%s, %s, %s, %s], "axis": [%s, %s], "profile": [[0, %.1f], [400, %.1f]]})",
                                  id, id, kind, gps(c.x + x - 10, c.y).c_str(), gps(c.x + x + 10, c.y).c_str(),
                                  gps(c.x + x + 10, c.y + 400).c_str(), gps(c.x + x - 10, c.y + 400).c_str(),
                                  gps(c.x + x, c.y).c_str(), gps(c.x + x, c.y + 400).c_str(), h, h);
        };
        write(std::string(BridgeDecks::FILE),
              "{\"bridges\": [" + deck("road", "road", 200, GROUND + 5) + "," + deck("rail", "rail", 300, GROUND + 4) + "]}");
    }
    [[nodiscard]] static glm::dvec2 at_local(double x, double z) { return corner() + glm::dvec2(x, z); }
};

TEST_F(SurfaceHeightTest, UnderABridgeOverLandTheQuayRoadAndOnItTheDeck) {
    write_decks();
    // A quay road along x under the deck, and the bridge's own road along the deck.
    stand_tile(home(), {road(100, 50, 250, 50, 8), road(200, 10, 200, 390, 8, engine::map::ROAD_BRIDGE)});
    const glm::dvec2 p = at_local(200, 50);
    EXPECT_NEAR(SurfaceHeight::at(p), ROAD, 1e-3);
    EXPECT_NEAR(SurfaceHeight::at_or_below(p, GROUND + 5, 0.5), GROUND + 5 + SurfaceHeight::ROAD_LIFT, 1e-3);
    EXPECT_NEAR(SurfaceHeight::at_or_below(p, GROUND + 1), ROAD, 1e-3);
    EXPECT_NEAR(SurfaceHeight::at_or_below(p, -100.0), GROUND, 1e-3);  // never below the ground
    // The rail deck is never stood on.
    EXPECT_NEAR(SurfaceHeight::at(at_local(300, 200)), GROUND, 1e-3);
    EXPECT_NEAR(SurfaceHeight::at_or_below(at_local(300, 200), GROUND + 4), GROUND, 1e-3);
}

TEST_F(SurfaceHeightTest, OverWaterTheDeckIsTheTopSurface) {
    write_decks();
    stand_tile(home(), {});
    // Water under the whole tile.
    auto water = std::make_shared<WaterMap>();
    const glm::dvec2 nw = TerrainManager::world_to_gps(corner() - glm::dvec2(10.0));
    const glm::dvec2 se = TerrainManager::world_to_gps(corner() + glm::dvec2(S + 10.0));
    water->load_from({{"bbox", {nw.x, se.y, se.x, nw.y}}, {"mask_step_m", 500.0}, {"bodies", {{{"id", "loire"}, {"depth", 8.0}}}}},
                     1, 1, {1, 0});
    engine::SceneTree tree;
    tree.root()->add_child(std::make_unique<WaterZones>(water));
    SurfaceHeight::warm_up(&tree);
    EXPECT_NEAR(SurfaceHeight::at(at_local(200, 50)), GROUND + 5, 1e-3);
}

TEST_F(SurfaceHeightTest, WorkerContextsNestAndReturnTheirOwnTiles) {
    TileData a, b;
    a.tile_size = b.tile_size = static_cast<float>(S);
    a.roads = {road(10, 10, 100, 10, 6)};
    b.roads = {road(10, 10, 100, 10, 6), road(10, 50, 100, 50, 6)};
    const glm::ivec2 ka = home(), kb = home() + glm::ivec2(1, 0);
    double own = 0.0, without = 0.0;
    std::shared_ptr<const SurfaceTileIndex> inner, outer, none;
    // A map worker: queries see the tile it builds, and nothing without a context.
    std::thread worker([&] {
        without = SurfaceHeight::at(at_local(50, 10));
        SurfaceHeight::begin_worker(a, corner(ka));
        own = SurfaceHeight::at(at_local(50, 10));
        SurfaceHeight::begin_worker(b, corner(kb));
        inner = SurfaceHeight::end_worker();
        outer = SurfaceHeight::end_worker();
        none = SurfaceHeight::end_worker();
    });
    worker.join();
    EXPECT_NEAR(without, GROUND, 1e-3);
    EXPECT_NEAR(own, ROAD, 1e-3);
    EXPECT_EQ(inner->origin, corner(kb));
    EXPECT_EQ(inner->tris.size(), 2 * outer->tris.size());
    EXPECT_EQ(outer->origin, corner(ka));
    EXPECT_TRUE(none->empty());
}

TEST_F(SurfaceHeightTest, AnUnpreparedNeighbourBorrowsTheIndexOnlyNearTheEdge) {
    // A wide road along the east edge reaches 9 m into the next tile.
    stand_tile(home(), {road(static_cast<float>(S) - 1.0F, 5, static_cast<float>(S) - 1.0F, 300, 20)});
    const double margin = engine::map::STREET_MARGIN - 0.5;
    EXPECT_TRUE(SurfaceHeight::is_loaded(at_local(10, 10)));
    EXPECT_FALSE(SurfaceHeight::is_loaded(at_local(S + 5, 100)));
    EXPECT_NEAR(SurfaceHeight::at(at_local(S + 5, 100)), ROAD, 1e-3);
    EXPECT_NEAR(SurfaceHeight::at(at_local(S + margin + 1.0, 100)), GROUND, 1e-3);
    // A tile leaving the window takes its index along.
    SurfaceHeight::release(corner());
    EXPECT_FALSE(SurfaceHeight::is_loaded(at_local(10, 10)));
    EXPECT_NEAR(SurfaceHeight::at(at_local(S - 1.0, 100)), GROUND, 1e-3);
}

TEST_F(SurfaceHeightTest, GlobalSlabsRaiseTramPlatformsAndLandmarkFloors) {
    const glm::dvec2 c = corner();
    write("tram/tram_lines.json",
          engine::format(R"({"lines": [{"ref": "1", "points": [%s, %s],
              "platforms": [[%s, %s, %s, %s]]}]})",
                         gps(c.x, c.y + 300).c_str(), gps(c.x + 400, c.y + 300).c_str(), gps(c.x + 100, c.y + 297).c_str(),
                         gps(c.x + 150, c.y + 297).c_str(), gps(c.x + 150, c.y + 303).c_str(), gps(c.x + 100, c.y + 303).c_str()));
    // Two rows of the landmark table have a slab: the memorial on its own ground (7 m), the water
    // mirror at the terrain, its outline grown by 3.5 m.
    const glm::dvec2 o = TerrainManager::world_to_gps(c + glm::dvec2(300.0, 100.0));
    const glm::dvec2 m = TerrainManager::world_to_gps(c + glm::dvec2(500.0, 100.0));
    const char* square = R"({"origin": {"lon": %.12f, "lat": %.12f}, "outline": [[0, 0], [20, 0], [20, 20], [0, 20]]})";
    write("landmarks/memorial_abolition.json", engine::format(square, o.x, o.y));
    write("landmarks/miroir_eau.json", engine::format(square, m.x, m.y));
    stand_tile(home(), {});
    EXPECT_NEAR(SurfaceHeight::at(at_local(125, 300)), GROUND + 0.3, 1e-3);
    EXPECT_NEAR(SurfaceHeight::at(at_local(125, 310)), GROUND, 1e-3);
    EXPECT_EQ(SurfaceHeight::tram_platforms().size(), 1U);
    const std::vector<GlobalSlab> slabs = SurfaceHeight::landmark_slabs();
    ASSERT_EQ(slabs.size(), 2U);
    const glm::dvec2 inside = c + glm::dvec2(310.0, 90.0);  // 10 m east, 10 m north of the origin
    EXPECT_TRUE(slabs[0].rect.contains(inside));
    EXPECT_NEAR(slabs[0].height(inside), 7.0, 1e-9);
    EXPECT_NEAR(slabs[0].rect.max.x - slabs[0].rect.min.x, 20.0, 1e-6);
    EXPECT_NEAR(slabs[1].rect.max.x - slabs[1].rect.min.x, 27.0, 0.05);
    EXPECT_NEAR(slabs[1].height(c + glm::dvec2(510.0, 90.0)), GROUND, 1e-6);
}

TEST_F(SurfaceHeightTest, AMooredBoatsDeckIsWalkedOnAndTheWaterBesideItIsNot) {
    // A barge 4 m wide and 20 m long along z, its origin 1 m under the ground's level, its deck 1.5 m up.
    const glm::dvec2 c = corner();
    const glm::dvec2 at = TerrainManager::world_to_gps(c + glm::dvec2(200.0, 200.0));
    MooredBoatsData::load_data(
        engine::io::Json::parse(engine::format(R"({"bateaux": [{"id": "b", "modele": "barge", "variante": "v", "lon": %.12f,
            "lat": %.12f, "cap": 0, "niveau": %.3f, "echelle": [1, 1]}]})", at.x, at.y, GROUND - 1.0)),
        engine::io::Json::parse(R"({"modeles": {"barge": {"largeur": 4, "longueur": 20, "pont": 1.5,
            "collisions": [[-2, 2, -1, 1.5, -10, 10]], "variantes": {"v": {}}}}})"));
    stand_tile(home(), {});
    EXPECT_NEAR(SurfaceHeight::at(c + glm::dvec2(200.0, 205.0)), GROUND + 0.5, 1e-3);
    EXPECT_NEAR(SurfaceHeight::at(c + glm::dvec2(203.0, 205.0)), GROUND, 1e-3);
}

TEST_F(SurfaceHeightTest, TrianglesGiveHeightsInsideAndOnSharedEdgesOnly) {
    const glm::vec3 a(0, 1, 0), b(10, 1, 0), c(0, 3, 10);
    double h = 0.0;
    ASSERT_TRUE(triangle_height(a, b, c, {0.0, 5.0}, h));  // on an edge
    EXPECT_NEAR(h, 2.0, 1e-9);
    EXPECT_FALSE(triangle_height(a, b, c, {6.0, 6.0}, h));
    EXPECT_FALSE(triangle_height(a, b, glm::vec3(20, 1, 0), {5.0, 0.0}, h));  // no plan area
}

TEST_F(SurfaceHeightTest, APavedSquareIsWalkedOnWhereItIsDrawnButNotItsHoleNorAPark) {
    using engine::map::AreaKind;
    using engine::map::TileArea;
    const auto area = [](AreaKind kind, std::vector<engine::map::TileRing> rings) {
        TileArea a;
        a.kind = kind;
        a.rings = std::move(rings);
        return a;
    };
    // A square with a fountain's basin left out of it, and a park beside it; outlines not on the
    // draping grid, so that its edge cells are clipped.
    const TileArea square = area(AreaKind::pedestrian, {{{41, 43}, {41, 97}, {109, 97}, {109, 43}}, {{71, 63}, {79, 63}, {79, 71}, {71, 71}}});
    const TileArea park = area(AreaKind::park, {{{141, 43}, {141, 97}, {189, 97}, {189, 43}}});
    stand_tile(home(), {}, {square, park});
    const double paved = GROUND + engine::map::AREA_LIFT;
    for (const auto& [x, z] : {std::pair{42.0, 44.0}, {60.0, 80.0}, {108.5, 96.5}, {75.0, 61.0}, {80.0, 67.0}}) {
        EXPECT_NEAR(SurfaceHeight::at(at_local(x, z)), paved, 1e-3) << x << ", " << z;
    }
    EXPECT_NEAR(SurfaceHeight::at(at_local(75.0, 67.0)), GROUND, 1e-3);   // in the basin
    EXPECT_NEAR(SurfaceHeight::at(at_local(40.0, 70.0)), GROUND, 1e-3);   // beside the square
    EXPECT_NEAR(SurfaceHeight::at(at_local(160.0, 70.0)), GROUND, 1e-3);  // on the park
}

TEST_F(SurfaceHeightTest, TheSwitchTurnsEverySurfaceOff) {
    write_decks();
    use_args({"--sans-surface"});
    SurfaceHeight::clear();
    stand_tile(home(), {road(100, 50, 250, 50, 8)});
    EXPECT_NEAR(SurfaceHeight::at(at_local(200, 50)), GROUND, 1e-3);
    EXPECT_NEAR(SurfaceHeight::at(at_local(150, 50)), GROUND, 1e-3);
}

// Unloaded mode indexes a tile on demand from its prepared file; the index goes to the tile
// cache, and a later run reads it back instead of rebuilding it (a value of another shape is
// rebuilt and written again).
TEST_F(SurfaceHeightTest, OnDemandIndexesAreReadBackFromTheTileCache) {
    use_args({"--user-dir=" + (data / "user").string()});
    TileCache::clear();
    load_flat_terrain(GROUND);
    SurfaceHeight::set_index_unloaded(true);
    const glm::ivec2 k = home();
    engine::map::TileData tile;
    tile.x = k.x;
    tile.y = k.y;
    tile.tile_size = static_cast<float>(S);
    tile.roads = {road(0, 100, 400, 100, 8)};
    write(std::filesystem::path("tiles3d/twm") / engine::map::tile_file_name(16, k.x, k.y), engine::map::encode_tile_file(tile));
    const glm::dvec2 on_road = corner() + glm::dvec2(150, 100);

    EXPECT_NEAR(SurfaceHeight::at(on_road), ROAD, 1e-3) << "built from the prepared file";
    const std::string key = surface_detail::index_cache_key(k);
    ASSERT_FALSE(key.empty());
    const std::optional<engine::io::Json> written = TileCache::fetch(SurfaceHeight::INDEX_LAYER, k.x, k.y, key);
    ASSERT_TRUE(written) << "the index is written to the cache";

    // An entry one metre higher proves that the next index comes from the cache.
    std::optional<SurfaceTileIndex> raised = surface_detail::index_of_value(*written, corner());
    ASSERT_TRUE(raised);
    for (glm::vec3& p : raised->tris) p.y += 1.0f;
    TileCache::store(SurfaceHeight::INDEX_LAYER, k.x, k.y, key, surface_detail::index_value(*raised));
    SurfaceHeight::clear();
    EXPECT_NEAR(SurfaceHeight::at(on_road), ROAD + 1.0, 1e-3) << "read back from the cache";

    TileCache::store(SurfaceHeight::INDEX_LAYER, k.x, k.y, key, engine::io::Json{{"tris", 1}, {"starts", 2}});
    SurfaceHeight::clear();
    EXPECT_NEAR(SurfaceHeight::at(on_road), ROAD, 1e-3) << "a value of another shape is ignored";
    const std::optional<engine::io::Json> again = TileCache::fetch(SurfaceHeight::INDEX_LAYER, k.x, k.y, key);
    ASSERT_TRUE(again);
    EXPECT_TRUE(surface_detail::index_of_value(*again, corner())) << "and the index is written again";
    TileCache::clear();
}

}  // namespace
}  // namespace game
