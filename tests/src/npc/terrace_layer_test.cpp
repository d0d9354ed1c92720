// The café terraces in a small world: a spawner with bare pedestrian scenes, one loaded map tile, a
// camera looking north, a clock of the test's own and a terrace file written by each test, run
// frame by frame by the tree.

#include "src/npc/terrace_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/jobs/main_thread.h"
#include "engine/map/map_coords.h"
#include "engine/map/tile_format.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_avoidance_state.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/sidewalk_network.h"
#include "src/npc/terrace_instances.h"
#include "src/systems/surface_height.h"
#include "tests/src/npc/npc_data_folder.h"
#include "tests/src/npc/npc_fixture.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

// Seats customers at café tables through TerraceLayer in a live scene tree and checks who sits,
// when they leave, how the furniture is drawn and what stands in the crowd's way. make() writes a
// test's tables as GPS positions into the data folder, then adds the clock, the camera and the
// spawner that owns the layer. Tests change the hour, the view or the cap directly and call
// seconds() to let the layer react. Results are read from the layer, the avoidance state and the
// captured log. Much of this state is static and outlives a test, so SetUp and TearDown both clear
// it.
constexpr const char* ONE_PROFILE = R"({"profils": [{"id": "cadre", "scene": "scenes/npcs/pnj_cadre"}]})";
constexpr glm::dvec2 REFERENCE{32484.37, 22993.76};

// The hour and the sky the test says.
class TestClock : public test_support::StillClock {
public:
    [[nodiscard]] double current_time() const override { return hour; }
    [[nodiscard]] std::string weather() const override { return rain ? "rain" : "clear"; }
    // Noon by default, when the share of chairs is 0.6, so a test that leaves the clock alone can
    // still expect customers.
    double hour = 12.0;
    bool rain = false;
};

// Position in world metres on the ground, heading in degrees: 0 faces north (−z), 90 faces east
// (+x).
struct Table {
    double x, z, heading;
};

// A grid of tables facing north: `rows` rows of `cols`, 2.5 m apart, from `z0` toward −z.
std::vector<Table> grid(int cols, int rows, double z0, double x0 = -5.0) {
    std::vector<Table> out;
    for (int r = 0; r < rows; ++r) {
        // Row by row, so table (r, c) has index r * cols + c. The layer numbers tables in file
        // order, which makes this index the table id that chair_draw() takes.
        for (int c = 0; c < cols; ++c) out.push_back({x0 + 2.5 * c, z0 - 2.5 * r, 0.0});
    }
    return out;
}

class TerraceTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        engine::jobs::claim_main_thread_if_unset();
        // The line is copied into a string because the view need not outlive the call. The lambda
        // holds `this`, so TearDown has to clear the sink before the fixture goes.
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { logged.emplace_back(line); });
        SidewalkNetwork::clear();
        NpcAvoidance::clear();
        TerraceLayer::clear();
        engine::SceneRegistry::add("scenes/npcs/pnj_cadre", [] { return std::make_unique<NPCBase>(); });
    }
    void TearDown() override {
        // The tree owns these nodes and the fixture keeps bare pointers. A null pointer means the
        // test never called make() or has already removed the node itself.
        if (spawner) tree.root()->remove_child(spawner);
        if (camera) tree.root()->remove_child(camera);
        if (clock) tree.root()->remove_child(clock);
        spawner = nullptr;
        camera = nullptr;
        clock = nullptr;
        // One frame runs with the nodes gone, before the scene factory and the static state they
        // used are taken away.
        tree.iteration(TICK);
        engine::SceneRegistry::remove("scenes/npcs/pnj_cadre");
        SurfaceHeight::clear();
        SurfaceHeight::set_index_unloaded(true);
        SidewalkNetwork::clear();
        NpcAvoidance::clear();
        TerraceLayer::clear();
        data.reset();
        engine::log::clear_sink();
        NpcFixture::TearDown();
    }

    // The terrace file of these tables (world metres), in one element.
    void write_tables(const std::vector<Table>& tables) {
        std::string list;
        for (const Table& t : tables) {
            const glm::dvec2 g = TerrainManager::world_to_gps({t.x, t.z});
            list += engine::format("%s[%.12f, %.12f, %.1f]", list.empty() ? "" : ", ", g.x, g.y, t.heading);
        }
        data->write("terrasses.json", "[{\"nom\": \"essai\", \"tables\": [" + list + "]}]");
    }
    // The data folder, the map tile under the origin, the clock, the camera and the spawner.
    TerraceLayer& make(const std::vector<Table>& tables, int max_npcs, std::vector<std::string> args = {}) {
        data.emplace(std::move(args));
        data->write("population.json", ONE_PROFILE);
        // Set before write_tables(), which converts world metres to GPS; the layer must convert
        // back with the same reference for the tables to land where the test put them.
        TerrainManager::set_reference_position(REFERENCE);
        write_tables(tables);
        stand_tile();
        clock = tree.root()->add(std::make_unique<TestClock>());
        camera = tree.root()->add(std::make_unique<engine::Camera3D>());
        camera->set_global_transform({glm::mat3(1.0f), glm::vec3(0.0f, 1.7f, 0.0f)});
        camera->make_current();
        spawner = tree.root()->add(std::make_unique<NPCSpawner>());
        // A fixed seed keeps the spawner's random choices the same from run to run.
        spawner->rng.seed(5);
        spawner->auto_spawn = false;   // the street population stays out of the way
        spawner->max_npcs = max_npcs;
        return *spawner->terraces.get();
    }
    // Replaces whatever ground was loaded with one tile that has a key and a size but no content.
    // The same origin goes to prepare, begin_worker and adopt, and adopt takes what end_worker
    // hands back, so the order matters.
    static void stand_tile() {
        SurfaceHeight::set_index_unloaded(false);
        SurfaceHeight::clear();
        const glm::ivec2 k = SurfaceHeight::tile_key({1.0, 1.0});
        auto tile = std::make_shared<engine::map::TileData>();
        tile->x = k.x;
        tile->y = k.y;
        tile->tile_size = static_cast<float>(engine::map::TILE_SIZE);
        SurfaceHeight::prepare(tile, SurfaceHeight::tile_origin(k), true);
        SurfaceHeight::begin_worker(*tile, SurfaceHeight::tile_origin(k));
        SurfaceHeight::adopt(SurfaceHeight::tile_origin(k), SurfaceHeight::end_worker());
    }
    void seconds(double s) {
        // The small margin absorbs rounding in the summed time, so that seconds(TICK) runs exactly
        // one frame and whole seconds do not gain an extra one.
        for (double t = 0.0; t < s - 1e-9; t += TICK) tree.iteration(TICK);
    }
    // The chairs the seated customers sit on, found from where they stand: (table, side).
    std::set<std::pair<int, int>> occupied(const TerraceLayer& layer, const std::vector<Table>& tables) const {
        std::set<std::pair<int, int>> out;
        for (NPCBase* npc : layer.seated()) {
            const glm::vec3 p = npc->global_position();
            for (size_t i = 0; i < tables.size(); ++i) {
                for (int side = 0; side < 2; ++side) {
                    const double along = side == 0 ? -TerraceLayer::CHAIR_Z : TerraceLayer::CHAIR_Z;   // heading north: −z
                    if (std::hypot(p.x - tables[i].x, p.z - (tables[i].z + along)) < 0.05)
                        out.insert({static_cast<int>(i), side});
                }
            }
            EXPECT_TRUE(npc->seated);
            EXPECT_EQ(npc->wait_reason(), "seat");
        }
        return out;
    }
    // Obstacles are filed by cell and shared with other owners, so the layer's own are picked out
    // by owner. The order follows the container, and tests that need one must sort.
    static std::vector<avoidance::Fixed> terrace_obstacles() {
        std::vector<avoidance::Fixed> out;
        for (const auto& [cell, list] : avoidance::state().fixed) {
            for (const avoidance::Fixed& f : list) {
                if (f.owner == TerraceLayer::AVOID_OWNER) out.push_back(f);
            }
        }
        return out;
    }
    int warnings_with(std::string_view text) const {
        int n = 0;
        // Adds one when the same line holds both the layer's prefix and the text; the comparison
        // yields a bool that counts as 0 or 1.
        for (const std::string& l : logged)
            n += l.find("TerraceLayer : ") != std::string::npos && l.find(text) != std::string::npos;
        return n;
    }

    std::optional<ScopedNpcData> data;
    std::vector<std::string> logged;
    NPCSpawner* spawner = nullptr;
    engine::Camera3D* camera = nullptr;
    TestClock* clock = nullptr;
};

TEST_F(TerraceTest, TheShareOfChairsFollowsTheHourAndIsCutInTheRain) {
    struct Case {
        double hour;
        bool rain;
        double share;
    };
    // Each period includes its starting hour and excludes its end: 7.99 gives 0 and 8.0 gives
    // 0.25, 14.49 gives 0.6 and 14.5 gives 0.4. Rain keeps 0.15 of the dry share, so 0.25 becomes
    // 0.0375.
    for (const Case& c : {Case{9.0, false, 0.25}, Case{9.0, true, 0.0375}, Case{7.99, false, 0.0}, Case{8.0, false, 0.25},
                          Case{11.5, false, 0.6}, Case{14.49, false, 0.6}, Case{14.5, false, 0.4}, Case{17.5, false, 0.5},
                          Case{23.49, false, 0.5}, Case{23.5, false, 0.0}, Case{2.0, true, 0.0}}) {
        EXPECT_NEAR(TerraceLayer::occupancy(c.hour, c.rain), c.share, 1e-12) << c.hour << " h, rain " << c.rain;
    }
}

TEST_F(TerraceTest, ChairsAreSeatedWhereTheirFixedDrawIsBelowTheShare) {
    // 200 chairs, all within reach; a cap far above what the share asks for.
    const std::vector<Table> tables = grid(10, 10, -8.0, -11.0);
    struct Case {
        double hour;
        bool rain;
        double share;
    };
    std::set<std::pair<int, int>> dry;
    // The dry case must come first: its chairs are kept in `dry`, and the rain case is checked
    // against them.
    for (const Case& c : {Case{9.0, false, 0.25}, Case{9.0, true, 0.0375}}) {
        SCOPED_TRACE(c.rain ? "rain" : "dry");
        TerraceLayer& layer = make(tables, 2000);
        clock->hour = c.hour;
        clock->rain = c.rain;
        // Customers sit two a second, so 40 s leave room for about 80, against the 50 or so that a
        // share of 0.25 asks of 200 chairs.
        seconds(40.0);
        std::set<std::pair<int, int>> expected;
        for (size_t i = 0; i < tables.size(); ++i) {
            for (int side = 0; side < 2; ++side) {
                if (TerraceLayer::chair_draw(static_cast<int>(i), side) < c.share) expected.insert({static_cast<int>(i), side});
            }
        }
        const std::set<std::pair<int, int>> got = occupied(layer, tables);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(layer.seated_count(), static_cast<int>(expected.size()));
        // The draws spread: about the share of the chairs is taken.
        EXPECT_NEAR(static_cast<double>(got.size()) / 200.0, c.share, c.share * 0.5 + 0.01);
        // Seated customers are neither in the crowd nor counted by it.
        EXPECT_EQ(spawner->get_npc_count(), 0);
        if (!c.rain)
            dry = got;
        else
            for (const auto& chair : got) EXPECT_TRUE(dry.contains(chair)) << "the rain keeps a subset of the same chairs";
        // Rebuilds the world by hand so the next case starts empty. The last SetUp is matched by
        // the TearDown that gtest runs itself, and `layer` must not be used past this point.
        TearDown();
        SetUp();
    }
}

TEST_F(TerraceTest, AtNightNobodySitsAndThoseSeatedInViewLeaveAtTheNextUpdate) {
    const std::vector<Table> tables = grid(4, 4, -8.0, -3.75);
    TerraceLayer& layer = make(tables, 1000);
    clock->hour = 7.9;
    seconds(5.0);
    EXPECT_EQ(layer.seated_count(), 0);
    // The tables are placed even while the share is 0; the hour empties the chairs, not the
    // terrace.
    EXPECT_EQ(layer.table_count(), 16);
    clock->hour = 12.0;
    seconds(4.0);
    const std::vector<NPCBase*> seated = layer.seated();
    ASSERT_GE(seated.size(), 4u);
    // Weak references, because the bare pointers in `seated` dangle once the customers are freed.
    std::vector<engine::ObjectRef<NPCBase>> refs(seated.begin(), seated.end());
    clock->hour = 23.5;
    seconds(1.0);
    EXPECT_EQ(layer.seated_count(), 0);
    for (const auto& r : refs) EXPECT_FALSE(r.alive()) << "freed although in view";
    EXPECT_EQ(spawner->lent_count(), 0);
}

TEST_F(TerraceTest, ACapOfThirtyWantsSixChairsTheNearestInViewFirstTwoASecond) {
    // Ahead, in view, 15 m and more away; behind the camera, nearer, out of view.
    std::vector<Table> tables = grid(4, 6, -15.0, -3.75);
    // These rows stand at z = 4 and 1.5, behind a camera at the origin that looks toward −z.
    for (const Table& t : grid(4, 2, 4.0, -3.75)) tables.push_back(t);
    TerraceLayer& layer = make(tables, 30);
    clock->hour = 12.0;
    seconds(TICK);
    EXPECT_EQ(layer.seated_count(), 2) << "two at the first update";
    seconds(1.0);
    EXPECT_EQ(layer.seated_count(), 4);
    seconds(10.0);
    // A fifth of the cap: 30 / 5 = 6 chairs, and later 10 / 5 = 2. The 24 tables in view offer 48
    // chairs, so the cap sets the limit and not the share.
    EXPECT_EQ(layer.seated_count(), 6);
    for (NPCBase* npc : layer.seated())
        EXPECT_LT(npc->global_position().z, -10.0f) << "a chair in view before a nearer one behind";
    // The cap falls to 2: the customers in view stay, nobody more sits.
    spawner->max_npcs = 10;
    seconds(5.0);
    EXPECT_EQ(layer.seated_count(), 6);
    // Looking away, the chairs no longer wanted are left.
    camera->set_global_transform({engine::Transform3D::yaw_basis(std::numbers::pi_v<float>), glm::vec3(0.0f, 1.7f, 0.0f)});
    seconds(2.0);
    EXPECT_LE(layer.seated_count(), 2);
}

TEST_F(TerraceTest, ACustomerSeatedInViewBeyondEightMetresFadesInAndANearerOneShowsAtOnce) {
    std::vector<Table> tables = grid(4, 1, -5.0, -3.75);
    for (const Table& t : grid(4, 1, -20.0, -3.75)) tables.push_back(t);
    TerraceLayer& layer = make(tables, 1000);
    clock->hour = 12.0;
    int near = 0, far = 0;
    std::set<const NPCBase*> seen;
    for (int frame = 0; frame < 8 * 60; ++frame) {
        tree.iteration(TICK);
        for (NPCBase* npc : layer.seated()) {
            // Each customer is judged only in the frame it first appears, since the fade may have
            // ended in a later one.
            if (!seen.insert(npc).second) continue;
            // The frame it sat down: fading or not.
            const bool fading = npc->find_child("Fondu") != nullptr;
            // The rows stand at z = −5 and −20, so −8 tells them apart. The near chairs are under
            // 7 m from the camera even at the ends of the row.
            if (npc->global_position().z > -8.0f) {
                ++near;
                EXPECT_FALSE(fading) << "at " << npc->global_position().z;
            } else {
                ++far;
                EXPECT_TRUE(fading) << "at " << npc->global_position().z;
            }
        }
    }
    EXPECT_GT(near, 0);
    EXPECT_GT(far, 0);
}

TEST_F(TerraceTest, TablesWithinTwentyFiveMetresAreDrawnDetailedWithShadowsTheOthersSimpleWithout) {
    TerraceLayer& layer =
        make({{0.0, -10.0, 0.0}, {2.0, -24.0, 0.0}, {0.0, -40.0, 0.0}, {0.0, -139.0, 0.0}, {0.0, -150.0, 0.0}}, 30);
    seconds(TICK);
    EXPECT_EQ(layer.table_count(), 4) << "none beyond 140 m";
    ASSERT_NE(layer.near_mesh(), nullptr);
    ASSERT_NE(layer.far_mesh(), nullptr);
    EXPECT_EQ(layer.near_mesh()->count(), 2);
    EXPECT_EQ(layer.far_mesh()->count(), 2);
    EXPECT_TRUE(layer.near_mesh()->casts_shadows());
    EXPECT_FALSE(layer.far_mesh()->casts_shadows());
    // 20 m on, the nearest table is past the detailed range and the farthest out of the placement.
    camera->set_global_position({0.0f, 1.7f, 20.0f});
    seconds(1.0);
    EXPECT_EQ(layer.table_count(), 3);
    EXPECT_EQ(layer.near_mesh()->count(), 0);
    EXPECT_EQ(layer.far_mesh()->count(), 3);
}

TEST_F(TerraceTest, AHeadingOfNinetyPutsTheChairsEastAndWest) {
    const glm::mat3 basis = TerraceLayer::table_basis(90.0);
    const glm::vec3 origin(10.0f, 2.0f, -10.0f);
    for (int side = 0; side < 2; ++side) {
        const engine::Transform3D chair = TerraceLayer::chair_transform(basis, origin, side);
        const float east = side == 0 ? 1.0f : -1.0f;
        EXPECT_NEAR(chair.origin.x, 10.0f + 0.55f * east, 1e-5f) << side;
        EXPECT_NEAR(chair.origin.y, 2.0f, 1e-5f);
        EXPECT_NEAR(chair.origin.z, -10.0f, 1e-5f);
        // Its +z away from the table, upright.
        EXPECT_NEAR(chair.basis[2].x, east, 1e-5f);
        EXPECT_NEAR(chair.basis[1].y, 1.0f, 1e-5f);
    }
    // Placed, the table and its chairs stand in the crowd's way at the same places.
    make({{3.0, -10.0, 90.0}}, 30);
    seconds(TICK);
    std::vector<avoidance::Fixed> obstacles = terrace_obstacles();
    ASSERT_EQ(obstacles.size(), 3u);
    // Sorted from west to east, giving chair, table, chair whatever order the cells came in.
    std::sort(obstacles.begin(), obstacles.end(),
              [](const avoidance::Fixed& a, const avoidance::Fixed& b) { return a.p.x < b.p.x; });
    // The chairs' obstacles are centred 0.6 m from the table, slightly farther out than the 0.55 m
    // of the chairs themselves.
    const float xs[3] = {2.4f, 3.0f, 3.6f};
    const float rs[3] = {0.3f, 0.4f, 0.3f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(obstacles[static_cast<size_t>(i)].p.x, xs[i], 1e-3f);
        // Obstacles are flat points, so p.y holds the world z.
        EXPECT_NEAR(obstacles[static_cast<size_t>(i)].p.y, -10.0f, 1e-3f);
        EXPECT_FLOAT_EQ(obstacles[static_cast<size_t>(i)].r, rs[i]);
    }
}

TEST_F(TerraceTest, SwitchingOffFreesCustomersAndObstaclesAndOnPlacesThemAgain) {
    TerraceLayer& layer = make(grid(4, 4, -8.0, -3.75), 1000);
    clock->hour = 12.0;
    seconds(3.0);
    const std::vector<NPCBase*> seated = layer.seated();
    ASSERT_GE(seated.size(), 4u);
    std::vector<engine::ObjectRef<NPCBase>> refs(seated.begin(), seated.end());
    // 16 tables with three obstacles each, one for the table and two for its chairs.
    ASSERT_EQ(terrace_obstacles().size(), 48u);
    layer.set_enabled(false);
    // No frame runs in between: the obstacles go within set_enabled() itself, while the customers
    // are checked only after updates have run.
    EXPECT_TRUE(terrace_obstacles().empty());
    seconds(3.0);
    for (const auto& r : refs) EXPECT_FALSE(r.alive());
    EXPECT_EQ(layer.seated_count(), 0);
    EXPECT_TRUE(terrace_obstacles().empty()) << "still off at the updates";
    EXPECT_EQ(spawner->lent_count(), 0);
    layer.set_enabled(true);
    seconds(1.0);
    EXPECT_EQ(terrace_obstacles().size(), 48u);
    EXPECT_GE(layer.seated_count(), 1);
    // The spawner leaving the scene takes the furniture out of the crowd's way with it.
    tree.root()->remove_child(spawner);
    // Cleared so that TearDown does not remove the spawner a second time. `layer` went with it and
    // must not be touched.
    spawner = nullptr;
    EXPECT_TRUE(terrace_obstacles().empty());
}

TEST_F(TerraceTest, TheNoTerracesArgumentSwitchesTheLayerOffAtTheEndOfTheFirstFrame) {
    TerraceLayer& layer = make(grid(4, 4, -8.0, -3.75), 1000, {"--sans-terrasses"});
    EXPECT_EQ(spawner->terraces->name(), "Terrasses");
    EXPECT_EQ(layer.parent(), spawner);
    // At the default noon an enabled layer would have seated customers by now, so the empty chairs
    // come from the argument.
    seconds(5.0);
    EXPECT_FALSE(layer.enabled());
    EXPECT_EQ(layer.seated_count(), 0);
    EXPECT_TRUE(terrace_obstacles().empty());
}

TEST_F(TerraceTest, AnUnreadableFileIsReadOnceWithOneWarningPerWorldReference) {
    // A missing file, JSON cut short, and valid JSON whose root is an object instead of an array.
    // The cast gives the list one element type, since a bare nullptr would not agree with the
    // string literals.
    for (const char* text : {static_cast<const char*>(nullptr), "[{\"tables\": [[", "{\"tables\": []}"}) {
        SCOPED_TRACE(text ? text : "missing");
        data.emplace();
        TerrainManager::set_reference_position(REFERENCE);
        if (text) data->write("terrasses.json", text);
        TerraceLayer::clear();
        logged.clear();
        // Three reads give one warning, so a failed read is remembered just like a good one.
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(TerraceLayer::tables().empty());
        EXPECT_EQ(warnings_with("terrasses.json illisible"), 1);
        EXPECT_EQ(logged.size(), 1u);
        // A new world reference reads the file again.
        TerrainManager::set_reference_position(REFERENCE + glm::dvec2(415.0, 0.0));
        EXPECT_TRUE(TerraceLayer::tables().empty());
        EXPECT_EQ(warnings_with("terrasses.json illisible"), 2);
    }
}

TEST_F(TerraceTest, ATableThatIsNotThreeNumbersIsSkippedWithAWarning) {
    data.emplace();
    TerrainManager::set_reference_position(REFERENCE);
    const glm::dvec2 g = TerrainManager::world_to_gps({0.0, -10.0});
    const std::string p = engine::format("%.12f, %.12f", g.x, g.y);
    // The first list holds one good table, then one with two numbers, one with text among its
    // three entries and one with four numbers. The next element has no table list, and the last
    // holds a good table.
    data->write("terrasses.json", "[{\"tables\": [[" + p + ", 0], [" + p + "], [\"a\", " + p + "], [" + p + ", 90, 1]]}," +
                                      "{\"nom\": \"sans tables\"}, {\"tables\": [[" + p + ", 90]]}]");
    TerraceLayer::clear();
    logged.clear();
    const std::vector<TerraceTable>& t = TerraceLayer::tables();
    ASSERT_EQ(t.size(), 2u);
    // Ids run on across elements and skipped entries take none, so the two good tables are 0 and
    // 1.
    EXPECT_EQ(t[0].id, 0);
    EXPECT_EQ(t[1].id, 1);
    EXPECT_NEAR(t[1].p.x, 0.0, 0.01);
    EXPECT_NEAR(t[1].p.y, -10.0, 0.01);
    EXPECT_NEAR(t[1].basis[2].x, 1.0f, 1e-5f) << "heading 90: front axis east";
    EXPECT_EQ(warnings_with("pas trois nombres"), 3);
    EXPECT_EQ(warnings_with("sans liste"), 1);
    EXPECT_EQ(logged.size(), 4u);
}

}  // namespace
}  // namespace game
