#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/os/machine.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/socle/startup_profile.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/layer_apply.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/tile_detail.h"
#include "src/systems/tile_far_watch.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/world_idle.h"
#include "tests/support/tile_fixture.h"

using namespace game;
using engine::map::MapStreamer;

namespace {

constexpr int X0 = 32483;
constexpr int Y0 = 22992;

// Two by two tiles of the fixture, finished by TileChunks and standing within its budget, one
// layer node per step of the layer apply (as a slow frame would).
class TileFinishingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Headless unless a test says otherwise: a display moves the far meshes and the cuts to
        // a worker task, whatever machine the tests are started on.
        engine::os::Machine::set_display_driver("headless");
        StartupProfile::reset();
        TileChunks::clear();
        TileChunks::set_frame_source(&tree_);
        FurnitureQuality::set_override("moyen");
        engine::map::MapStreamerSettings s;
        s.tiles_dir = tiles_;
        s.reference_tile = glm::dvec2(X0, Y0);
        s.fixed_rect = engine::map::TileRect{X0, Y0, 2, 2};
        s.deferred_start = true;
        s.keep_layer_arrays = true;
        map_ = tree_.root()->add(std::make_unique<MapStreamer>(s));
        map_->add_hooks(TileChunks::map_hooks());
        map_->set_apply_budget(TileChunks::map_budget());
        map_->set_layer_apply(LayerApply::map_apply(0));
        map_->request_centre({0, 0}, {200, 200});
    }
    void TearDown() override {
        FurnitureQuality::clear();
        TileChunks::clear();
        StartupProfile::reset();
        engine::os::Machine::reset();
    }
    // From now on the machine has a display: the finishing hands its meshes to the worker task.
    void use_display() {
        engine::os::Machine::set_display_driver("offscreen");
        TileChunks::clear();
        TileChunks::set_frame_source(&tree_);
        ASSERT_TRUE(TileChunks::async_meshes());
    }
    // The camera far from the block until every tile is finished and waits out of the frame, then
    // a step that cannot bring it within the cutting distance, then a jump into the middle of the
    // first tile, where every tile of the block lies within it. Gives each tile's detail node and
    // its work before the jump.
    std::vector<std::pair<const TileDetail*, size_t>> park_then_jump() {
        StartupProfile::mark("monde posé");
        auto* camera = tree_.root()->emplace_child<engine::Camera3D>("Camera");
        camera->set_position({8000, 50, 8000});
        camera->make_current();
        frames_until([&] { return map_->is_all_loaded() && TileChunks::all_prepared(*map_); });
        EXPECT_TRUE(map_->is_all_loaded() && TileChunks::all_prepared(*map_));
        EXPECT_EQ(map_->tiles().size(), 4u);
        for (int i = 0; i < 2 * TileDetail::CHECK_EVERY; ++i) tree_.iteration(1.0 / 60);
        std::vector<std::pair<const TileDetail*, size_t>> before;
        for (engine::map::TileNode* tile : map_->tiles()) {
            const auto* detail = dynamic_cast<const TileDetail*>(tile->find_child(TileChunks::DETAIL_NAME));
            if (!detail) {
                ADD_FAILURE() << "no detail node on " << tile->name();
                continue;
            }
            EXPECT_GT(detail->work_left(), 0u) << "nothing is cut while the camera is far";
            EXPECT_TRUE(TileFarWatch::is_parked(*detail) && !detail->is_processing()) << "a far tile waits out of the frame";
            before.emplace_back(detail, detail->work_left());
        }
        camera->set_position({7900, 50, 8000});
        tree_.iteration(1.0 / 60);
        EXPECT_EQ(TileFarWatch::parked_count(), before.size()) << "a step that cannot bring the camera near leaves them waiting";
        // A budget no cut overruns, so that each tile that looks round cuts whatever the machine's load.
        TileChunks::set_frame_budget_us(1'000'000);
        const engine::map::TileNode* first = map_->tiles().front();
        const float half = static_cast<float>(MapStreamer::tile_size() / 2.0);
        camera->set_position(first->global_position() + glm::vec3(half, 50.0f, half));
        tree_.iteration(1.0 / 60);
        return before;
    }
    void frames_until(const std::function<bool()>& done, int max = 3000) {
        for (int i = 0; i < max && !done(); ++i) {
            tree_.iteration(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    static engine::MeshInstance3D* layer(engine::Node& tile, const char* name) {
        return dynamic_cast<engine::MeshInstance3D*>(tile.find_child(name));
    }

    std::filesystem::path tiles_ =
        test_support::write_tile_block("brumaline_finish_tiles", {.columns = 2, .rows = 2, .buildings = 30, .roads = 6, .covers = true});
    engine::SceneTree tree_;
    MapStreamer* map_ = nullptr;
};

}  // namespace

TEST_F(TileFinishingTest, NothingIsSpentBeforeTheWorldStandsThenEveryTileIsPrepared) {
    frames_until([&] { return map_->is_all_loaded(); });
    ASSERT_TRUE(map_->is_all_loaded()) << "the map stands its tiles before the world stands";
    for (int i = 0; i < 10; ++i) tree_.iteration(1.0 / 60);
    EXPECT_EQ(StartupProfile::calls(TileChunks::PROFILE_LABEL), 0);
    EXPECT_FALSE(TileChunks::all_prepared(*map_));
    for (engine::map::TileNode* tile : map_->tiles()) EXPECT_EQ(tile->find_child(TileChunks::FAR_NAME), nullptr);

    StartupProfile::mark("monde posé");
    frames_until([&] { return TileChunks::all_prepared(*map_); }, 200);
    ASSERT_TRUE(TileChunks::all_prepared(*map_));
    EXPECT_GT(StartupProfile::calls(TileChunks::PROFILE_LABEL), 0);
    for (engine::map::TileNode* tile : map_->tiles()) {
        auto* far = layer(*tile, TileChunks::FAR_NAME);
        ASSERT_NE(far, nullptr);
        EXPECT_FLOAT_EQ(far->visibility_range().begin, TileChunks::ranges().near);
        EXPECT_NE(layer(*tile, TileChunks::SHADOW_NAME), nullptr);
        engine::MeshInstance3D* buildings = layer(*tile, "Buildings");
        ASSERT_NE(buildings, nullptr);
        EXPECT_EQ(buildings->visibility_parent(), far) << "the near layer hands over to the far mesh";
        EXPECT_EQ(buildings->cast_shadows(), engine::render::ShadowCasting::off) << "the proxy casts instead";
        EXPECT_EQ(tile->find_child("ChunksBuildings"), nullptr) << "no cut without a camera nearby";
    }
}

// The map and the finishing must agree on the layers' names, or a layer the finishing does not
// know stays drawn near and far at once; and the far meshes must show the near layers' own
// colours, or a view over the hand-over distance shows seams.
TEST_F(TileFinishingTest, EveryLayerOfTheMapIsHandedToTheFarMeshesInItsOwnColours) {
    StartupProfile::mark("monde posé");
    frames_until([&] { return map_->is_all_loaded() && TileChunks::all_prepared(*map_); });
    ASSERT_TRUE(TileChunks::all_prepared(*map_));
    engine::map::TileNode* tile = map_->tiles().front();
    auto* far = layer(*tile, TileChunks::FAR_NAME);
    ASSERT_NE(far, nullptr);
    std::set<std::string> layers;
    for (size_t i = 0; i < tile->child_count(); ++i) {
        const auto* m = dynamic_cast<const engine::MeshInstance3D*>(tile->child(i));
        if (m && m->mesh() && !m->name().starts_with("Tile")) layers.insert(m->name());
    }
    EXPECT_EQ(layers, (std::set<std::string>{"Buildings", "GrassAreas", "Ground", "Pedestrians", "Roads", "Water"}));
    for (const std::string& name : layers) {
        if (name == "Water") continue;  // its own far version
        EXPECT_EQ(layer(*tile, name.c_str())->visibility_parent(), far) << name;
    }

    FarInputs in = TileChunks::prepare_inputs(*tile);
    std::set<std::string> merged;
    std::set<std::string> ground;
    for (const FarItem& item : in.far) merged.insert(item.layer);
    for (const FarItem& item : in.ground) ground.insert(item.layer);
    EXPECT_EQ(merged, (std::set<std::string>{"Buildings", "GrassAreas", "Ground"}));
    EXPECT_EQ(ground, (std::set<std::string>{"Pedestrians", "Roads"}));

    // The far meshes keep no arrays once the renderer has them: their colours are read from the
    // same preparation again, whose arrays the meshes' digests must match.
    PreparedMeshes prepared;
    TileChunks::prepare_meshes(in, prepared);
    ASSERT_TRUE(prepared.far && prepared.ground);
    const auto colours_of = [](const engine::render::SurfaceArrays* arrays) {
        std::set<std::array<float, 4>> out;
        if (arrays) {
            for (const glm::vec4& c : arrays->colors) out.insert({c.r, c.g, c.b, c.a});
        }
        return out;
    };
    const auto* far_ground = layer(*tile, TileChunks::FAR_GROUND_NAME);
    ASSERT_NE(far_ground, nullptr);
    ASSERT_FALSE(far->mesh()->digests().empty());
    ASSERT_FALSE(far_ground->mesh()->digests().empty());
    EXPECT_EQ(far->mesh()->digests().front().colors, engine::digest_of(*prepared.far).colors);
    EXPECT_EQ(far_ground->mesh()->digests().front().colors, engine::digest_of(*prepared.ground).colors);
    const std::set<std::array<float, 4>> far_colours = colours_of(prepared.far.get());
    for (const char* name : {"Ground", "GrassAreas"}) {
        for (const auto& c : colours_of(layer(*tile, name)->mesh()->kept_arrays(0).get())) EXPECT_TRUE(far_colours.contains(c)) << name;
    }
    const std::set<std::array<float, 4>> ground_colours = colours_of(prepared.ground.get());
    for (const char* name : {"Roads", "Pedestrians"}) {
        for (const auto& c : colours_of(layer(*tile, name)->mesh()->kept_arrays(0).get())) EXPECT_TRUE(ground_colours.contains(c)) << name;
    }
}

// Headless runs finish their tiles on the main thread within the budget; a display hands the
// far meshes to the worker task.
TEST_F(TileFinishingTest, OnlyARunWithADisplayFinishesTilesOnAWorkerTask) {
    for (const char* driver : {"headless", "offscreen"}) {
        engine::os::Machine::set_display_driver(driver);
        TileChunks::clear();
        TileChunks::set_frame_source(&tree_);
        StartupProfile::mark("monde posé");
        const bool display = std::string_view(driver) != "headless";
        EXPECT_EQ(TileChunks::async_meshes(), display) << driver;
        int most_tasks = 0;
        frames_until([&] {
            most_tasks = std::max(most_tasks, TileChunks::running_tasks());
            return map_->is_all_loaded() && TileChunks::all_prepared(*map_);
        });
        EXPECT_TRUE(TileChunks::all_prepared(*map_)) << driver;
        EXPECT_EQ(most_tasks > 0, display) << driver;
        for (engine::map::TileNode* tile : map_->tiles()) TileChunks::finish(*tile);
    }
    engine::os::Machine::reset();
}

// Captures and measures wait for the world to stop changing: the window stands, every tile is
// prepared, and finishing has had nothing to do for a few frames.
TEST_F(TileFinishingTest, TheWorldIsIdleOnlyOnceEveryTileIsPreparedAndFinishingRests) {
    map_->register_as(MapNode::NAME);
    EXPECT_STREQ(WorldIdle::busy_part(tree_), "fenêtre de la carte");
    frames_until([&] { return map_->is_all_loaded(); });
    EXPECT_STREQ(WorldIdle::busy_part(tree_), "préparation des tuiles") << "nothing is prepared before the world stands";
    StartupProfile::mark("monde posé");
    frames_until([&] { return TileChunks::all_prepared(*map_); });
    ASSERT_TRUE(TileChunks::all_prepared(*map_));
    EXPECT_FALSE(WorldIdle::is_idle(tree_)) << "the last preparation was just booked";
    for (int i = 0; i < 6; ++i) tree_.iteration(1.0 / 60);
    EXPECT_TRUE(WorldIdle::is_idle(tree_));
}

TEST_F(TileFinishingTest, ANearCameraCutsTheLayersIntoCellsAndAFreshFinishStartsClean) {
    StartupProfile::mark("monde posé");
    auto* camera = tree_.root()->emplace_child<engine::Camera3D>("Camera");
    camera->set_position({200, 50, 200});
    camera->make_current();
    engine::map::TileNode* tile = nullptr;
    frames_until([&] {
        tile = map_->tile_at(100, 100);
        return tile && tile->find_child("ChunksBuildings") && TileChunks::all_prepared(*map_);
    });
    ASSERT_NE(tile, nullptr);
    engine::Node* holder = tile->find_child("ChunksBuildings");
    ASSERT_NE(holder, nullptr);
    EXPECT_GT(holder->child_count(), 1u);
    EXPECT_LE(holder->child_count(), 16u);
    auto* chunk = dynamic_cast<engine::MeshInstance3D*>(holder->child(0));
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->visibility_parent(), layer(*tile, TileChunks::FAR_NAME));
    EXPECT_EQ(layer(*tile, "Buildings")->mesh(), nullptr) << "a cut merged layer keeps no mesh";
    ASSERT_EQ(TileChunks::stats().count("Buildings"), 1u);
    EXPECT_GT(TileChunks::stats().at("Buildings").first, 0);

    TileChunks::finish(*tile);
    int details = 0;
    for (size_t i = 0; i < tile->child_count(); ++i) {
        const std::string& name = tile->child(i)->name();
        details += name == TileChunks::DETAIL_NAME ? 1 : 0;
        EXPECT_FALSE(name.starts_with("Chunks") || name.starts_with("TileFar") || name.starts_with("TileShadow")) << name;
    }
    EXPECT_EQ(details, 1);
}

// Tiles away from the camera look round only now and then, but a camera that jumps next to one
// has it cutting in the very next frame, as a capture that moves its camera and waits for the
// world to rest relies on.
TEST_F(TileFinishingTest, AFarTileCutsInTheFrameAfterTheCameraJumpsToIt) {
    const auto before = park_then_jump();
    ASSERT_EQ(before.size(), 4u);
    for (const auto& [detail, work] : before) EXPECT_LT(detail->work_left(), work) << detail->parent()->name();
}

// With a display the cuts go to the one worker task slot: every tile wakes in the frame after the
// jump and the first cuts at once; the others cut as the slot frees, and the world does not pass
// for idle meanwhile.
TEST_F(TileFinishingTest, WithADisplayTheTilesAJumpBringsNearCutOneAfterAnotherOnTheWorker) {
    use_display();
    const auto before = park_then_jump();
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(TileFarWatch::parked_count(), 0u) << "every tile looked round";
    int cutting = 0;
    for (const auto& [detail, work] : before) cutting += detail->work_left() < work ? 1 : 0;
    EXPECT_GE(cutting, 1);
    EXPECT_EQ(TileChunks::running_tasks(), 1);
    bool idle_too_soon = false;
    const auto all_cut = [&] {
        bool all = true;
        for (const auto& [detail, work] : before) all = all && detail->work_left() < work;
        return all;
    };
    frames_until([&] {
        idle_too_soon = idle_too_soon || TileChunks::is_idle();
        return all_cut();
    });
    EXPECT_TRUE(all_cut());
    EXPECT_FALSE(idle_too_soon) << "finishing passed for idle with tiles still to cut";
}

TEST_F(TileFinishingTest, AfterTheWorldStandsTheMapStandsNoMoreThanTheBudgetAllows) {
    StartupProfile::mark("monde posé");
    TileChunks::set_frame_budget_us(1);  // any tile overruns it: one tile at most per frame
    int most_in_a_frame = 0;
    size_t before = map_->tiles().size();
    frames_until([&] {
        const size_t now = map_->tiles().size();
        most_in_a_frame = std::max(most_in_a_frame, static_cast<int>(now - before));
        before = now;
        return map_->is_all_loaded();
    });
    EXPECT_TRUE(map_->is_all_loaded());
    EXPECT_EQ(most_in_a_frame, 1);
    EXPECT_GT(StartupProfile::calls("carte/pose des tuiles"), 0);
}

// A tile's layer nodes go in over several frames; it is finished only once all of them stand,
// so its far meshes hold every layer.
TEST_F(TileFinishingTest, ATileIsFinishedOnlyOnceEveryLayerNodeStands) {
    struct OneStepAFrame : engine::map::TileApplyBudget {
        bool may_apply(int applied, int64_t) override { return applied == 0; }
        void spent(int64_t) override {}
    };
    map_->set_apply_budget(std::make_shared<OneStepAFrame>());  // one layer node or one new tile a frame
    StartupProfile::mark("monde posé");
    int standing_frames = 0;
    int finished_early = 0;
    frames_until([&] {
        standing_frames += map_->standing_count() > 0 ? 1 : 0;
        for (engine::map::TileNode* tile : map_->tiles()) {
            if (!tile->is_loaded() && tile->find_child(TileChunks::DETAIL_NAME)) ++finished_early;
        }
        return map_->is_all_loaded() && TileChunks::all_prepared(*map_);
    });
    ASSERT_TRUE(TileChunks::all_prepared(*map_));
    EXPECT_GE(standing_frames, 4 * 5) << "four tiles of at least six nodes, one node a frame";
    EXPECT_EQ(finished_early, 0);
    for (engine::map::TileNode* tile : map_->tiles()) {
        ASSERT_NE(tile->find_child(TileChunks::DETAIL_NAME), nullptr) << tile->name();
        for (const char* name : {"Ground", "GrassAreas", "Pedestrians", "Roads", "Buildings"}) {
            EXPECT_EQ(layer(*tile, name)->visibility_parent(), layer(*tile, TileChunks::FAR_NAME)) << tile->name() << " " << name;
        }
    }
}
