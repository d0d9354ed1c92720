/*
 * Drives a MapStreamer inside a SceneTree over a small block of tile files and checks how tiles
 * are built, stood, kept and released. A test configures the map, adds its hooks or budget before
 * request_centre, then runs frames until the map reports the state it waits for. The recorders'
 * counts, with the map's own counters, show what was built and when it was announced. Workers
 * build while the frames stand the results, so frames_until polls a condition up to a frame limit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "tests/support/tile_fixture.h"

using namespace engine;
using namespace engine::map;

namespace {

// First column and row of the block on disk. They are not passed to write_tile_block, so they must
// agree with the numbers it starts from.
constexpr int X0 = 32483;
constexpr int Y0 = 22992;

// Records the order in which the component calls the hooks, and on which thread.
class Journal : public MapTileHooks {
public:
    void warm_up() override { add("warm_up"); }
    void begin_worker(const TileData&, glm::dvec3) override { ++workers; }
    // The column travels as the worker's result, so that tile_ready can tell whether it got back
    // the one made for its tile.
    std::shared_ptr<void> end_worker(const TileData& d, glm::dvec3) override {
        return std::make_shared<int>(d.x);
    }
    void prepare(const std::shared_ptr<const TileData>&, glm::dvec3) override { ++prepared; }
    void tile_ready(TileNode& tile, const std::shared_ptr<void>& r) override {
        ready_matches += r && *static_cast<int*>(r.get()) == tile.tile_x() ? 1 : 0;
    }
    void release(TileNode&) override { ++released; }
    void all_tiles_built() override { ++complete; }

    void add(const char* what) { calls.emplace_back(what); }
    std::vector<std::string> calls;
    // Atomic because workers raise it while the test reads it. The other counters are plain ints
    // and rely on their hooks running on the reading thread.
    std::atomic<int> workers{0};
    int prepared = 0;
    int ready_matches = 0;
    int released = 0;
    int complete = 0;
};

class MapStreamerTest : public ::testing::Test {
protected:
    // The folder and the reference tile are set after configure, so a test cannot change them
    // there. With (X0, Y0) as reference that tile's corner is the world origin, which centre_of
    // relies on: centre_of(2, 1) is 2.5 and 1.5 tile sizes. The tree owns the map, so the returned
    // pointer lasts no longer than the map's place in it.
    MapStreamer* make_map(const std::function<void(MapStreamerSettings&)>& configure) {
        MapStreamerSettings s;
        configure(s);
        s.tiles_dir = tiles_;
        s.reference_tile = glm::dvec2(X0, Y0);
        auto* map = tree_.root()->add(std::make_unique<MapStreamer>(s));
        map->add_hooks(journal_);
        return map;
    }
    // Tests the condition before each frame, so nothing runs when it already holds. Reaching max
    // is not a failure here: callers must check the state afterwards. The short sleep gives the
    // workers time to advance.
    void frames_until(const std::function<bool()>& done, int max = 3000) {
        for (int i = 0; i < max && !done(); ++i) {
            tree_.iteration(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // World x/z of the centre of tile (X0 + dx, Y0 + dy).
    static glm::dvec2 centre_of(int dx, int dy) { return {(dx + 0.5) * TILE_SIZE, (dy + 0.5) * TILE_SIZE}; }

    // GoogleTest makes a fresh fixture for each test, so the block is asked for again even after a
    // test that damages its files. Columns X0 to X0 + 4 and rows Y0 to Y0 + 2 have files.
    std::filesystem::path tiles_ = test_support::write_tile_block("brumaline_map_tiles", {.columns = 5, .rows = 3, .buildings = 20, .roads = 5});
    std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
    // Declared last so that it is destroyed first, taking the map down while the journal and the
    // path still exist.
    SceneTree tree_;
};

}  // namespace

TEST_F(MapStreamerTest, AFixedWindowBuiltAtOnceStandsWithItsLayersAndColliders) {
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        s.sync_radius = -1;
        s.fixed_rect = TileRect{X0, Y0, 3, 2};
    });
    int signalled = 0;
    // Connected before request_centre: with sync_radius at -1 the tiles are built within that
    // call, and a later connection could miss the signal.
    map->all_tiles_loaded.connect([&] { ++signalled; });
    map->request_centre({0, 0}, centre_of(1, 1));
    tree_.iteration(1.0 / 60);
    EXPECT_TRUE(map->is_start_zone_loaded());
    EXPECT_TRUE(map->is_all_loaded());
    EXPECT_EQ(map->tile_count(), 6);
    EXPECT_EQ(map->pending_count(), 0);
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(journal_->complete, 1);
    EXPECT_EQ(journal_->calls, (std::vector<std::string>{"warm_up"}));
    EXPECT_EQ(journal_->workers.load(), 6);
    EXPECT_EQ(journal_->prepared, 6);
    EXPECT_EQ(journal_->ready_matches, 6) << "each worker result comes back with its own tile";

    // Offset (2, 1) is column 32483 + 2 and row 22992 + 1, hence the name below. The node stands
    // at the tile's corner, so its x is 2 tile sizes, not 2.5.
    TileNode* tile = map->tile_at(centre_of(2, 1).x, centre_of(2, 1).y);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->name(), "tile_3d_32485_22993");
    EXPECT_EQ(tile->data().buildings.size(), 20u);
    EXPECT_GE(tile->meshed_layer_count(), 3);
    for (const char* layer : {"Ground", "Roads", "Buildings"}) EXPECT_NE(tile->find_child(layer), nullptr) << layer;
    EXPECT_NEAR(tile->position().x, 2 * TILE_SIZE, 1e-3);
    auto* body = dynamic_cast<StaticBody3D*>(tile->find_child("Collisions"));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->is_in_group("building_colliders"));
    EXPECT_EQ(body->shapes().size(), 21u);  // the ground and one shape per building
    EXPECT_EQ(body->shapes()[0]->name(), "Ground");
    EXPECT_EQ(body->shapes()[1]->name().rfind("Building_", 0), 0u);
    EXPECT_EQ(map->tile_at(centre_of(4, 1).x, centre_of(4, 1).y), nullptr) << "outside the window";
    EXPECT_EQ(map->tiles_in(centre_of(0, 0).x, centre_of(0, 0).y, 10).size(), 1u);
    // One tile size around the centre of (1, 1) runs from 0.5 to 2.5 on both axes and touches nine
    // tiles; row 2 lies outside the 3 by 2 window, which leaves six.
    EXPECT_EQ(map->tile_count_in(centre_of(1, 1).x, centre_of(1, 1).y, TILE_SIZE), 6) << "only the window's tiles count";
}

TEST_F(MapStreamerTest, ALoadingWindowBuildsItsStartZoneFirstThenFollowsItsTarget) {
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        // A window of 3 by 3 tiles, while a loading radius of 0 makes the start zone the centre
        // tile alone: loading_counts speaks of one tile although nine are built.
        s.half_size = 1;
        s.deferred_start = true;
        s.loading_mode = true;
        s.loading_radius = 0;
    });
    auto* target = tree_.root()->emplace_child<Node3D>("Player");
    target->set_position({static_cast<float>(centre_of(1, 1).x), 0, static_cast<float>(centre_of(1, 1).y)});
    map->set_follow_target(target);
    map->request_centre(centre_of(1, 1), centre_of(1, 1));
    EXPECT_FALSE(map->is_start_zone_loaded()) << "a deferred start builds over the next frames";
    EXPECT_EQ(map->loading_counts().total, 1);
    frames_until([&] { return map->is_start_zone_loaded(); });
    ASSERT_TRUE(map->is_start_zone_loaded());
    frames_until([&] { return map->is_all_loaded(); });
    ASSERT_TRUE(map->is_all_loaded());
    EXPECT_EQ(map->tiles().size(), 9u);
    const LoadingCounts counts = map->loading_counts();
    EXPECT_EQ(counts.built, 1);
    EXPECT_EQ(counts.shown, 1);

    // The target walks two tiles east: the window follows, the west column goes.
    target->set_position({static_cast<float>(centre_of(3, 1).x), 0, static_cast<float>(centre_of(3, 1).y)});
    tree_.iteration(1.0 / 60);
    EXPECT_EQ(map->recentre_count(), 1);
    EXPECT_EQ(map->centre_tile(), glm::ivec2(X0 + 3, Y0 + 1));
    frames_until([&] { return map->is_all_loaded(); });
    EXPECT_TRUE(map->is_all_loaded());
    EXPECT_EQ(map->tile_count(), 9);
    EXPECT_EQ(map->tile_at(centre_of(0, 1).x, centre_of(0, 1).y), nullptr);
    // The columns go from 0..2 to 2..4: column 2 stays, and columns 0 and 1, three tiles each, are
    // released.
    EXPECT_EQ(journal_->released, 6);
}

TEST_F(MapStreamerTest, TheFarRingHearsOfEachWindow) {
    struct Ring : Node, FarRingHook {
        Ring() : Node("Lointain") {}
        void window_changed(const TileRect& w, int size) override {
            windows.push_back(w);
            sizes.push_back(size);
        }
        std::vector<TileRect> windows;
        std::vector<int> sizes;
    };
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        s.half_size = 1;
        s.far_ring_size = 12;
        s.deferred_start = true;
    });
    // No call registers the ring: being a child of the map is enough. It is added first so that it
    // hears of the first window.
    auto* ring = map->add(std::make_unique<Ring>());
    map->request_centre(centre_of(1, 1), centre_of(1, 1));
    ASSERT_EQ(ring->windows.size(), 1u);
    // The centre column X0 + 1 less the half size 1; the width is 2 * 1 + 1. No frame has run, so
    // the news came within request_centre.
    EXPECT_EQ(ring->windows[0].x, X0);
    EXPECT_EQ(ring->windows[0].width, 3);
    EXPECT_EQ(ring->sizes[0], 12);
}

TEST_F(MapStreamerTest, ATileWaitingToStandIsNotBuiltAgainWhenTheWindowMoves) {
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        s.half_size = 1;
        s.deferred_start = true;
        s.apply_per_frame = 0;  // nothing stands: every build waits in the queue of ready tiles
    });
    auto* target = tree_.root()->emplace_child<Node3D>("Player");
    target->set_position({static_cast<float>(centre_of(1, 1).x), 0, static_cast<float>(centre_of(1, 1).y)});
    map->set_follow_target(target);
    map->request_centre(centre_of(1, 1), centre_of(1, 1));
    frames_until([&] { return journal_->workers.load() == 9; });
    for (int i = 0; i < 20; ++i) tree_.iteration(1.0 / 60);
    target->set_position({static_cast<float>(centre_of(2, 1).x), 0, static_cast<float>(centre_of(2, 1).y)});
    // One column east needs three new tiles, 9 + 3 = 12. Were the six waiting tiles of the overlap
    // built again, the count would reach 18; the twenty frames that follow leave time for such
    // extra builds to show.
    frames_until([&] { return journal_->workers.load() >= 12; });
    for (int i = 0; i < 20; ++i) tree_.iteration(1.0 / 60);
    EXPECT_EQ(journal_->workers.load(), 12) << "12 distinct tiles, each built once";
}

TEST_F(MapStreamerTest, AHookThatThrowsFailsItsTileWithoutHangingTheStart) {
    struct Throwing : MapTileHooks {
        void begin_worker(const TileData& d, glm::dvec3) override {
            // Fails one of the three tiles, which leaves two to stand. The failed one must still
            // count as settled, or is_all_loaded would never become true.
            if (d.x == X0 + 1) throw std::runtime_error("panne");
        }
    };
    log::set_sink([](log::Level, bool, std::string_view) {});
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        s.sync_radius = -1;
        s.fixed_rect = TileRect{X0, Y0, 3, 1};
    });
    map->add_hooks(std::make_shared<Throwing>());
    map->request_centre({0, 0}, centre_of(1, 0));  // built at once: this must return
    tree_.iteration(1.0 / 60);
    log::clear_sink();
    EXPECT_TRUE(map->is_all_loaded());
    EXPECT_EQ(map->tiles().size(), 2u);
}

TEST_F(MapStreamerTest, RoadsWithRepeatedPointsMeshWithoutNans) {
    auto data = std::make_shared<TileData>();
    data->tile_size = static_cast<float>(TILE_SIZE);
    TileRoad road;
    road.width = 6;
    // Five points make four segments, two of them of zero length, with no direction to normalise.
    // The other two, 40 and 50 long, give two triangles each.
    road.points = {{10, 10}, {10, 10}, {50, 10}, {50, 10}, {50, 60}};
    data->roads.push_back(road);
    const TileBuild b = mesh_tile(data, glm::dvec3(0.0), [](double, double) { return 1.0; });
    const auto layer = std::find_if(b.layers.begin(), b.layers.end(), [](const TileLayer& l) { return l.name == "Roads"; });
    ASSERT_NE(layer, b.layers.end());
    EXPECT_EQ(layer->arrays.triangle_count(), 4u);  // two segments
    for (const glm::vec3& p : layer->arrays.positions) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

// A tile the city expects but whose file is missing or unreadable is named once and counted,
// and the window completes without it; a tile nobody expects is no loss.
TEST_F(MapStreamerTest, MissingAndUnreadableTilesAreNamedCountedAndTheWindowStillCompletes) {
    {
        std::ofstream broken(tiles_ / tile_file_name(16, X0 + 1, Y0), std::ios::binary | std::ios::trunc);
        broken << "BT\x01 not a tile";
    }
    std::filesystem::remove(tiles_ / tile_file_name(16, X0 + 2, Y0));
    std::vector<std::string> warnings;
    // The sink holds warnings by reference, so it has to be cleared before the test returns.
    // Filtering on level and prefix keeps other log lines out of the exact comparison below.
    log::set_sink([&](log::Level level, bool, std::string_view line) {
        if (level == log::Level::warning && line.starts_with("Map : ")) warnings.emplace_back(line);
    });
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        // Six columns, the last one beyond the block's files and outside the expected city.
        s.fixed_rect = TileRect{X0, Y0, 6, 1};
        s.deferred_start = true;
        // Of the six columns, 1 is damaged, 2 is removed, and 5 has no file but is not expected.
        // Columns 0, 3 and 4 stand, and two tiles count as missing.
        s.expected_tile = [](int x, int) { return x < X0 + 5; };
    });
    map->request_centre({0, 0}, centre_of(0, 0));
    frames_until([&] { return map->is_all_loaded(); });
    map->request_centre({0, 0}, centre_of(0, 0));  // the same window again reports nothing new
    frames_until([&] { return map->is_all_loaded(); });
    log::clear_sink();
    EXPECT_TRUE(map->is_all_loaded());
    EXPECT_EQ(map->tiles().size(), 3u);
    EXPECT_FALSE(map->tile_exists(X0 + 1, Y0));
    EXPECT_EQ(warnings, (std::vector<std::string>{"Map : tuile 32485,22992 absente ou illisible",
                                                  "Map : tuile 32484,22992 absente ou illisible"}));
    EXPECT_EQ(map->missing_count(), 2);
    EXPECT_EQ(map->missing_count_in(centre_of(1, 0).x, centre_of(1, 0).y, 10), 1);
    EXPECT_EQ(map->missing_count_in(centre_of(5, 0).x, centre_of(5, 0).y, 10), 0);
    // Three tiles of 20 buildings and 5 roads give 60 and 15. The middle of the report is left
    // unchecked.
    const std::string report = map->tile_results_report();
    EXPECT_TRUE(report.starts_with("3 tuiles construites (60 bâtiments, 15 routes)")) << report;
    EXPECT_TRUE(report.ends_with(", 2 tuiles absentes ou illisibles")) << report;
}

TEST_F(MapStreamerTest, AnAreaAskedOutsideTheWindowIsBuiltAndKept) {
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        s.fixed_rect = TileRect{X0, Y0, 1, 1};
        s.deferred_start = true;
    });
    map->request_centre({0, 0}, centre_of(0, 0));
    frames_until([&] { return map->is_all_loaded(); });
    const glm::dvec2 far = centre_of(4, 2);
    EXPECT_FALSE(map->is_area_loaded(far.x, far.y, 10));
    EXPECT_DOUBLE_EQ(map->area_progress(far.x, far.y, 10), 0.0);
    map->request_area(far.x, far.y, 10);
    map->begin_build_boost();
    frames_until([&] { return map->is_area_loaded(far.x, far.y, 10); });
    map->end_build_boost();
    EXPECT_TRUE(map->is_area_loaded(far.x, far.y, 10));
    // Gives the map frames in which it could retire a tile outside its window, had the request not
    // kept it.
    for (int i = 0; i < 10; ++i) tree_.iteration(1.0 / 60);
    EXPECT_NE(map->tile_at(far.x, far.y), nullptr) << "a requested tile is not retired";
    EXPECT_EQ(map->retiring_count(), 0);
}

namespace {

// Adds one node per call, as a layer apply out of time would.
struct OneNodeAtATime : TileLayerApply {
    // Moves the node at the cursor n.i into the tile and returns whether more remain. Four nodes
    // give true, true, true, false: the call that adds the last node already says so, and calls
    // ends equal to the node count.
    bool add_some(Node& tile, TileNodesToAdd& n) override {
        ++calls;
        if (n.i < n.nodes.size()) tile.add_child(std::move(n.nodes[n.i++]));
        return n.i < n.nodes.size();
    }
    // Goes on from n.i, so it would also finish a tile already half stood. It passes through
    // add_some, so calls rises here too.
    void add_all(Node& tile, TileNodesToAdd& n) override {
        ++all_calls;
        while (add_some(tile, n)) {
        }
    }
    int calls = 0;
    int all_calls = 0;
};

// What each tile held when the component said it was ready.
struct ReadyChildren : MapTileHooks {
    // Takes the child count at the moment of the call; comparing it later with the final count
    // shows whether nodes were added after the tile was announced.
    void tile_ready(TileNode& tile, const std::shared_ptr<void>&) override {
        children.push_back(tile.child_count());
        loaded.push_back(tile.is_loaded());
    }
    std::vector<size_t> children;
    std::vector<bool> loaded;
};

}  // namespace

// While the frames stand no tile, the workers stop once as many built tiles wait to stand as
// they build at once: a built tile holds all its arrays until it stands.
TEST_F(MapStreamerTest, BuiltTilesWaitingToStandAreBoundedAndAllStandOnceFramesAllowIt) {
    struct Gate : TileApplyBudget {
        bool may_apply(int, int64_t) override { return open; }
        void spent(int64_t) override {}
        bool open = false;
    };
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        s.fixed_rect = TileRect{X0, Y0, 5, 3};
        s.deferred_start = true;
        s.max_in_flight = 2;
    });
    auto gate = std::make_shared<Gate>();
    map->set_apply_budget(gate);
    map->request_centre({0, 0}, centre_of(0, 0));
    // With max_in_flight at 2, two tiles waiting and two more built make four. The sixty frames
    // that follow, at least a millisecond each, give the workers the chance to pass this limit.
    frames_until([&] { return map->meshed_tiles() >= 4; });
    for (int i = 0; i < 60; ++i) {
        tree_.iteration(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(map->meshed_tiles(), 4) << "two building and two waiting, none standing";
    EXPECT_TRUE(map->tiles().empty());
    gate->open = true;
    frames_until([&] { return map->is_all_loaded(); });
    EXPECT_TRUE(map->is_all_loaded());
    EXPECT_EQ(map->tiles().size(), 15u);
    EXPECT_EQ(map->meshed_tiles(), 15);
}

TEST_F(MapStreamerTest, ATileStandsItsNodesAFewPerFrameAndIsLoadedOnceAllOfThemStand) {
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        s.fixed_rect = TileRect{X0, Y0, 1, 1};
        s.deferred_start = true;
        s.apply_per_frame = 1;
    });
    auto apply = std::make_shared<OneNodeAtATime>();
    auto ready = std::make_shared<ReadyChildren>();
    map->set_layer_apply(apply);
    map->add_hooks(ready);
    map->request_centre({0, 0}, centre_of(0, 0));
    frames_until([&] { return !map->tiles().empty(); });
    ASSERT_EQ(map->tiles().size(), 1u);
    TileNode* tile = map->tiles()[0];
    EXPECT_TRUE(tile->is_inside_tree()) << "the tile stands before its layers";
    EXPECT_EQ(tile->child_count(), 1u);
    EXPECT_FALSE(tile->is_loaded());
    EXPECT_FALSE(map->is_all_loaded());
    EXPECT_FALSE(map->is_start_zone_loaded());
    EXPECT_FALSE(map->is_area_loaded(centre_of(0, 0).x, centre_of(0, 0).y, 10));
    // A tile whose nodes are still going in is already in tiles(), yet it counts as pending and
    // not as shown.
    EXPECT_EQ(map->pending_count(), 1);
    EXPECT_EQ(map->loading_counts().shown, 0);
    EXPECT_EQ(map->standing_count(), 1);
    EXPECT_TRUE(ready->children.empty()) << "no hook hears of a tile before its layers stand";
    EXPECT_EQ(apply->all_calls, 0);

    // One more node a frame until the last; the frame that adds it makes the tile loaded.
    size_t frames = 0;
    // The limit of 20 keeps a tile that never finishes from looping for ever. The first node was
    // in before the loop, so four nodes would take three frames.
    while (!tile->is_loaded() && frames < 20) {
        const size_t before = tile->child_count();
        tree_.iteration(1.0 / 60);
        ++frames;
        EXPECT_EQ(tile->child_count(), before + 1);
    }
    ASSERT_TRUE(tile->is_loaded());
    const size_t nodes = tile->child_count();
    EXPECT_GE(nodes, 4u) << "the ground, roads, buildings and the colliders at least";
    EXPECT_EQ(frames, nodes - 1);
    EXPECT_EQ(apply->calls, static_cast<int>(nodes));
    for (const char* child : {"Ground", "Roads", "Buildings", "Collisions"}) EXPECT_NE(tile->find_child(child), nullptr) << child;
    EXPECT_EQ(ready->children, std::vector<size_t>{nodes});
    EXPECT_EQ(ready->loaded, std::vector<bool>{true});
    EXPECT_TRUE(map->is_all_loaded());
    EXPECT_EQ(map->standing_count(), 0);
    EXPECT_EQ(journal_->complete, 1);
}

TEST_F(MapStreamerTest, BuildsAtOnceStandEveryNodeAndATileLeavingWhileStandingGoesWhole) {
    MapStreamer* map = make_map([](MapStreamerSettings& s) {
        s.half_size = 0;
        s.deferred_start = true;
        s.apply_per_frame = 1;
    });
    auto apply = std::make_shared<OneNodeAtATime>();
    auto ready = std::make_shared<ReadyChildren>();
    map->set_layer_apply(apply);
    map->add_hooks(ready);
    auto* target = tree_.root()->emplace_child<Node3D>("Player");
    target->set_position({static_cast<float>(centre_of(1, 1).x), 0, static_cast<float>(centre_of(1, 1).y)});
    map->set_follow_target(target);
    map->request_centre(centre_of(1, 1), centre_of(1, 1));
    // Stops on the frame where the tile has begun to stand but still has nodes to come; the checks
    // below depend on catching it in that state.
    frames_until([&] { return map->standing_count() == 1; });
    ASSERT_EQ(map->standing_count(), 1);

    // The window moves on while the tile's layers go in: it leaves whole, never heard of as ready.
    target->set_position({static_cast<float>(centre_of(3, 1).x), 0, static_cast<float>(centre_of(3, 1).y)});
    tree_.iteration(1.0 / 60);
    EXPECT_EQ(map->tile_at(centre_of(1, 1).x, centre_of(1, 1).y), nullptr);
    // The release reaches the hooks although tile_ready never did, so a hook must not expect the
    // two in pairs.
    EXPECT_EQ(journal_->released, 1);
    EXPECT_TRUE(ready->children.empty());

    // Building the window now stands every node of its tile in the same call.
    EXPECT_EQ(apply->all_calls, 0);
    // Does not wait for frames or their limit: it goes through add_all, once for the single tile
    // of the window.
    map->build_all_now();
    EXPECT_EQ(apply->all_calls, 1);
    EXPECT_TRUE(map->is_all_loaded());
    EXPECT_EQ(map->standing_count(), 0);
    TileNode* tile = map->tile_at(centre_of(3, 1).x, centre_of(3, 1).y);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->is_loaded());
    // The one entry comes from the second tile, and it equals the full child count, so the
    // announcement followed the last node.
    ASSERT_EQ(ready->children.size(), 1u);
    EXPECT_EQ(ready->children[0], tile->child_count());
    EXPECT_NE(tile->find_child("Collisions"), nullptr);
}
