/*
 * Runs the bridge builder inside a scene tree with a null renderer and a real physics world. One
 * group of tests writes its own decks and play zone, then steps frames to see which decks become
 * bodies and how fast. Building waits for the "monde posé" startup mark, so these tests set the
 * zone and the decks first, run a few idle frames, then make the mark. The other group adds the
 * demo city's bridges and underpasses by hand and steps only the physics, letting a box fall on
 * each. The systems hold static state that outlives a test, so the fixtures clear it on both
 * sides.
 */
#include "src/systems/bridges.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/socle/startup_profile.h"
#include "src/systems/bridges_geometry.h"
#include "src/systems/play_zone.h"
#include "src/systems/signature_bridges.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/water_zones.h"
#include "src/world/lieu.h"
#include "tests/src/systems/bridge_test_support.h"
#include "tests/support/hiding_loading_screen.h"

namespace game {
namespace {

using engine::io::Json;

// A null renderer and a physics world for the bodies.
class WorldInstalled {
public:
    WorldInstalled() : render_(engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}) {
        engine::World3D::install(&render_, &physics_);
    }
    // The destructor body runs before the members are destroyed, so World3D lets go of both
    // pointers while their objects still exist.
    ~WorldInstalled() { engine::World3D::install(nullptr, nullptr); }
    engine::physics::PhysicsWorld& physics() { return physics_; }

private:
    engine::render::RenderServer render_;
    engine::physics::PhysicsWorld physics_;
};

// The zone, the underpasses, the startup marks and the tile budget are static: what one test
// leaves would change the deck count or release the build too early in the next, hence the
// clearing before and after.
class BridgesTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        StartupProfile::reset();
        PlayZone::clear();
        Underpasses::clear();
        SignatureBridges::clear();
        TileChunks::clear();
    }
    void TearDown() override {
        TileChunks::clear();
        StartupProfile::reset();
        PlayZone::clear();
        Underpasses::clear();
        SignatureBridges::clear();
        BridgeFixture::TearDown();
    }
    // World x/z of the centre of map tile (tx, ty).
    static glm::dvec2 tile_centre(int tx, int ty) {
        const glm::dvec2 ref = TerrainManager::reference_position();
        // The reference position is in tiles and may fall inside one. With a reference x of
        // 100.25, tile 100 has its centre at 100.5, a quarter of a tile to the east of the world
        // origin.
        return (glm::dvec2(tx, ty) + 0.5 - ref) * engine::map::MapStreamer::tile_size();
    }
    // A deck 60 m long and 10 m wide, flat at 8 m. The y of the centre is world z.
    static TestDeck deck_at(const std::string& id, glm::dvec2 centre) {
        TestDeck d = test_deck(id, "road", centre.x - 30.0, centre.x + 30.0, 8.0);
        d.z = centre.y;
        return d;
    }

    // As a fixture member it outlives the SceneTree local to a test body, so nodes are destroyed
    // while the renderer and physics world are still installed.
    WorldInstalled world_;
};

TEST_F(BridgesTest, BuildsTheZonesDecksOnePerFrameOnceTheWorldIsPlaced) {
    // Three tiles in a row and two below its ends: the tile under the middle one is a hole.
    const glm::ivec2 r(TerrainManager::reference_position());
    // Bounds are inclusive tile indices, so equal minimum and maximum select a single tile.
    const auto rect = [](int x0, int y0, int x1, int y1) {
        return Json{{"min_x", x0}, {"min_y", y0}, {"max_x", x1}, {"max_y", y1}};
    };
    PlayZone::set_data({{"tiles", rect(r.x - 1, r.y, r.x + 1, r.y)},
                        {"extra_tiles", {rect(r.x - 1, r.y + 1, r.x - 1, r.y + 1), rect(r.x + 1, r.y + 1, r.x + 1, r.y + 1)}},
                        {"reference", {{"lon", REPERE.x}, {"lat", REPERE.y}}}});
    // In order: the row's west tile, the hole, three tiles past the row's east end, and the row's
    // east tile. Only way/10 and way/13 lie in the zone.
    write_decks({deck_at("way/10", tile_centre(r.x - 1, r.y)), deck_at("way/11", tile_centre(r.x, r.y + 1)),
                 deck_at("way/12", tile_centre(r.x + 4, r.y)), deck_at("way/13", tile_centre(r.x + 1, r.y))});

    engine::SceneTree tree;
    auto* bridges = tree.root()->add(std::make_unique<Bridges>());
    EXPECT_EQ(tree.service<BridgesProgress>(BridgesProgress::NODE_NAME).get(), bridges);
    for (int i = 0; i < 5; ++i) tree.iteration(1.0 / 60.0);
    // A total of −1 means the decks have not been counted yet, as distinct from 0, a zone without
    // bridges.
    EXPECT_EQ(bridges->total(), -1) << "nothing before the world is placed";
    EXPECT_EQ(bridges->child_count(), 0U);

    StartupProfile::mark("monde posé");
    std::vector<int> built;
    // The frame limit turns a stalled build into a failed assertion instead of an endless loop.
    for (int i = 0; i < 10 && !bridges->all_built(); ++i) {
        tree.iteration(1.0 / 60.0);
        built.push_back(bridges->built());
    }
    ASSERT_TRUE(bridges->all_built());
    EXPECT_EQ(bridges->total(), 2) << "the hole's deck and the one outside the zone are left out";
    for (size_t i = 1; i < built.size(); ++i) EXPECT_LE(built[i] - built[i - 1], 1) << "one body a frame without a loading screen";
    EXPECT_EQ(built.back(), 2);
    ASSERT_EQ(bridges->child_count(), 2U);
    EXPECT_EQ(bridges->child(0)->name(), "Pont_way_10");
    EXPECT_EQ(bridges->child(1)->name(), "Pont_way_13");
    EXPECT_TRUE(bridges->child(0)->is_in_group("bridges"));
    EXPECT_GE(StartupProfile::mark_ms("ponts construits"), 0);
    // Tests run off the program's main thread: the label is filed under the workers' prefix.
    EXPECT_EQ(StartupProfile::calls("ponts (maillages)") + StartupProfile::calls("fil de calcul/ponts (maillages)"), 2);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Bridges: 2 ponts construits"), logged.end());

    // A second build replaces the bodies.
    logged.clear();
    // No frame runs between this call and the checks, so the old bodies must be gone and both new
    // ones in place when it returns.
    bridges->build_all();
    EXPECT_EQ(bridges->child_count(), 2U);
    EXPECT_EQ(bridges->built(), 2);
    EXPECT_EQ(logged, std::vector<std::string>{"Bridges: 2 ponts construits"});
}

// A builder that takes the whole shared budget whenever it finds some left, as the tile
// finishing does on a city of many tiles.
class GreedyBuilder : public engine::Node {
public:
    GreedyBuilder() : engine::Node("Greedy") { set_process(true); }

protected:
    void _process(double) override {
        // Spending the full allowance at once leaves nothing for a builder that asks later in the
        // same frame.
        if (TileChunks::has_budget()) TileChunks::spend(TileChunks::frame_budget_us());
    }
};

TEST_F(BridgesTest, WhileTheLoadingScreenHidesTheWorldBodiesGoFirstInTheFrameBudget) {
    const glm::ivec2 r(TerrainManager::reference_position());
    PlayZone::set_data({{"tiles", {{"min_x", r.x - 1}, {"min_y", r.y}, {"max_x", r.x + 1}, {"max_y", r.y}}},
                        {"reference", {{"lon", REPERE.x}, {"lat", REPERE.y}}}});
    write_decks({deck_at("way/10", tile_centre(r.x - 1, r.y)), deck_at("way/11", tile_centre(r.x, r.y)),
                 deck_at("way/12", tile_centre(r.x + 1, r.y))});

    engine::SceneTree tree;
    tree.root()->add(std::make_unique<test_support::HidingLoadingScreen>());
    // Added before Bridges, so it comes first among the siblings and competes for the same budget.
    tree.root()->add(std::make_unique<GreedyBuilder>());
    auto* bridges = tree.root()->add(std::make_unique<Bridges>());
    TileChunks::set_frame_source(&tree);
    for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60.0);
    StartupProfile::mark("monde posé");
    int frames = 0;
    while (frames < 30 && !bridges->all_built()) {
        tree.iteration(1.0 / 60.0);
        ++frames;
    }
    ASSERT_TRUE(bridges->all_built());
    EXPECT_EQ(bridges->built(), 3);
    // The first body of a frame always starts, so three bodies take three frames at most, plus
    // the one in which the sequence sees the world placed; waiting behind the greedy builder
    // for room that never comes would take MAX_WAIT_FRAMES frames a body.
    EXPECT_LE(frames, 4);
}

TEST_F(BridgesTest, VisibilityGrowsWithTheBridgeWithinItsBounds) {
    EXPECT_DOUBLE_EQ(Bridges::visibility_range(10.0), 300.0);
    EXPECT_DOUBLE_EQ(Bridges::visibility_range(50.0), 1000.0);
    EXPECT_DOUBLE_EQ(Bridges::visibility_range(400.0), 2500.0);
    use_args({"--quality=bas"});
    // The same 50 m bridge drops from 1000 m to 700 m at this quality, a factor of 0.7.
    EXPECT_DOUBLE_EQ(Bridges::visibility_range(50.0), 700.0);
}

// The demo city's own decks and underpasses, each with a box dropped on it.
class DemoBridgesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp here, but TearDown still runs: it has to cope with a tree that was
        // never made.
        if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/terrain/processed")) GTEST_SKIP() << "demo city not generated";
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        // The folders are reset after the arguments change, so that paths are worked out again
        // from the demo city's data folder.
        engine::os::Folders::reset();
        Lieu::clear();
        TerrainManager::clear();
        BridgeDecks::clear();
        Underpasses::clear();
        SignatureBridges::clear();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        TerrainManager::start();
        const glm::dvec2 repere = Lieu::repere_gps();
        // World coordinates are relative to this position, so it is set before any node that
        // places things in the world is added.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
        tree_ = std::make_unique<engine::SceneTree>();
        tree_->root()->add(std::make_unique<WaterZones>());
        bridges_ = tree_->root()->add(std::make_unique<Bridges>());
    }
    void TearDown() override {
        // The nodes go first, while the terrain and deck data they were built from are still
        // loaded.
        tree_.reset();
        engine::log::clear_sink();
        TerrainManager::clear();
        BridgeDecks::clear();
        Underpasses::clear();
        Lieu::clear();
        engine::os::UserArgs::set_current(engine::os::UserArgs());
        engine::os::Folders::reset();
    }

    // The height at which a 1 m box dropped from `from` m over x/z comes to rest on its underside.
    double drop_box(glm::dvec2 xz, double from) {
        engine::physics::PhysicsWorld& w = world_.physics();
        engine::physics::BodySettings s;
        s.kind = engine::physics::BodyKind::rigid;
        s.mass = 50.0F;
        s.pose.position = glm::vec3(static_cast<float>(xz.x), static_cast<float>(from), static_cast<float>(xz.y));
        s.shapes.push_back({engine::physics::Shape::box(glm::vec3(0.5F)), {}, "box", false});
        const engine::physics::BodyHandle box = w.create_body(s);
        for (int i = 0; i < 240; ++i) w.step(engine::physics::PhysicsWorld::TICK);
        // The pose is the box's centre, half a metre above its underside: a centre at rest at 8.5
        // gives 8.0.
        const double rest = w.pose(box).position.y - 0.5;
        // Left in place, this box would catch the next one dropped at the same spot.
        w.remove_body(box);
        return rest;
    }

    WorldInstalled world_;
    std::unique_ptr<engine::SceneTree> tree_;
    Bridges* bridges_ = nullptr;
};

TEST_F(DemoBridgesTest, ABoxDroppedOnEachDrivingBridgeRestsOnItsDeck) {
    for (const char* qid : {"Q3396452", "Q3396561"}) {
        const DeckRecord* deck = BridgeDecks::by_wikidata(qid);
        ASSERT_TRUE(deck) << qid;
        // The tree is never stepped here, so Bridges builds nothing by itself; adding the node as
        // a child brings its body into the physics world.
        bridges_->add_child(bridges_->build_bridge(*deck));
        for (const double t : {0.3, 0.5, 0.7}) {
            const glm::dvec2 p = deck->a + (deck->b - deck->a) * t;
            const double surface = BridgeDecks::height_on(*deck, p);
            EXPECT_NEAR(drop_box(p, surface + 3.0), surface, 0.05) << qid << " at " << t;
        }
    }
}

TEST_F(DemoBridgesTest, ABoxDroppedInAnUnderpassRestsOnItsFloor) {
    ASSERT_FALSE(Underpasses::all().empty());
    for (const UnderpassRecord& u : Underpasses::all()) {
        bridges_->add_child(bridges_->build_underpass(u));
        // Let go under the cover, below the ceiling.
        for (const double s : {u.s0 + (u.s1 - u.s0) * 0.25, (u.s0 + u.s1) / 2.0}) {
            const glm::dvec2 p = Underpasses::point_at(u, s);
            // The surface the box meets is expected 3 cm below the profile's floor.
            const double floor = Underpasses::profile_at(u, UnderpassProfile::floor, s) - 0.03;
            const double from = floor + 1.5;
            // The box's top starts 2 m above the floor, so this demands more than half a metre of
            // clearance; a box starting inside the ceiling would be pushed out and spoil the
            // measurement.
            ASSERT_GT(Underpasses::profile_at(u, UnderpassProfile::ceiling, s), from + 1.0);
            EXPECT_NEAR(drop_box(p, from), floor, 0.05) << "underpass " << u.id << " at s " << s;
        }
    }
}

}  // namespace
}  // namespace game
