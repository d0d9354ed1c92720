#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/os/machine.h"
#include "src/socle/startup_profile.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/tile_cache.h"
#include "src/systems/tile_cache_hooks.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/tile_detail.h"
#include "src/systems/tile_far_watch.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/tile_fixture.h"

using namespace game;
using engine::map::MapStreamer;

namespace {

constexpr int X0 = 32483;
constexpr int Y0 = 22992;

// One tile on a preset that releases far tiles' cells, with a tile cache in a scratch folder.
class TileReleaseTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // Headless unless a test says otherwise: a display moves the cuts to a worker task.
        engine::os::Machine::set_display_driver("headless");
        start({});
    }
    // `results`: the tiles' results go to the tile cache, from which the finishing reads the
    // layers back instead of their meshes keeping them.
    void start(std::vector<std::string> extra, const char* preset = "bas", bool keep_arrays = true, bool results = false) {
        extra.push_back("--user-dir=" + (data / "user").string());
        use_args(std::move(extra));
        StartupProfile::reset();
        TileChunks::clear();
        TileCache::clear();
        TileChunks::set_frame_source(&tree_);
        FurnitureQuality::set_override(preset);
        engine::map::MapStreamerSettings s;
        s.tiles_dir = tiles_;
        s.reference_tile = glm::dvec2(X0, Y0);
        s.fixed_rect = engine::map::TileRect{X0, Y0, 1, 1};
        s.keep_layer_arrays = keep_arrays;
        map_ = tree_.root()->add(std::make_unique<MapStreamer>(s));
        auto cache = std::make_shared<TileCacheHooks>();
        map_->add_hooks(cache);
        if (results) map_->set_results_cache(cache);
        map_->add_hooks(TileChunks::map_hooks());
        map_->set_apply_budget(TileChunks::map_budget());
        camera_ = tree_.root()->emplace_child<engine::Camera3D>("Camera");
        camera_->make_current();
        camera_->set_position({300, 50, 300});
        StartupProfile::mark("monde posé");
        map_->request_centre({0, 0}, {0, 0});
    }
    void TearDown() override {
        FurnitureQuality::clear();
        TileChunks::clear();
        TileCache::clear();
        StartupProfile::reset();
        engine::os::Machine::reset();
        DataFolderTest::TearDown();
    }
    void frames_until(const std::function<bool()>& done, int max = 4000) {
        for (int i = 0; i < max && !done(); ++i) {
            tree_.iteration(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    engine::map::TileNode* tile() const { return map_->tiles().empty() ? nullptr : map_->tiles().front(); }
    TileDetail* detail() const {
        return tile() ? dynamic_cast<TileDetail*>(tile()->find_child(TileChunks::DETAIL_NAME)) : nullptr;
    }
    // Cells of a layer, and their triangles.
    std::pair<size_t, uint32_t> cells_of(const char* layer) const {
        engine::Node* holder = tile()->find_child(std::string("Chunks") + layer);
        if (!holder) return {0, 0};
        uint32_t triangles = 0;
        for (size_t i = 0; i < holder->child_count(); ++i) {
            auto* m = dynamic_cast<engine::MeshInstance3D*>(holder->child(i));
            for (const engine::SurfaceDigest& d : m->mesh()->digests()) triangles += (d.index_count ? d.index_count : d.vertex_count) / 3;
        }
        return {holder->child_count(), triangles};
    }
    void restart(const char* preset, bool results) {
        tree_.root()->remove_child(map_).reset();
        tree_.root()->remove_child(camera_).reset();
        start({}, preset, true, results);
    }
    engine::MeshInstance3D* layer(const char* name) const {
        return dynamic_cast<engine::MeshInstance3D*>(tile()->find_child(name));
    }
    void cut_near() {
        frames_until([&] { return detail() && detail()->is_prepared() && detail()->work_left() == 0 && TileChunks::running_tasks() == 0; });
        ASSERT_TRUE(detail() && detail()->work_left() == 0);
        ASSERT_GT(cells_of("Buildings").first, 1U);
    }

    std::filesystem::path tiles_ =
        test_support::write_tile_block("brumaline_release_tiles", {.columns = 1, .rows = 1, .buildings = 40, .roads = 6});
    engine::SceneTree tree_;
    MapStreamer* map_ = nullptr;
    engine::Camera3D* camera_ = nullptr;
};

}  // namespace

TEST_F(TileReleaseTest, FarCellsGoToTheCacheOneByOneAndComeBackTheSameWhenTheCameraReturns) {
    cut_near();
    const auto buildings = cells_of("Buildings");
    const auto roads = cells_of("Roads");
    ASSERT_FALSE(detail()->blocs_key().empty());
    EXPECT_TRUE(detail()->blocs_key().ends_with("|blocs v1|bas|4"));

    camera_->set_position({8000, 50, 8000});
    frames_until([&] { return detail()->released_layers() == 2; });
    EXPECT_EQ(detail()->released_layers(), 2U);
    EXPECT_EQ(TileChunks::released_count(), 2);
    EXPECT_EQ(tile()->find_child("ChunksBuildings"), nullptr);
    auto* far = dynamic_cast<engine::MeshInstance3D*>(tile()->find_child(TileChunks::FAR_NAME));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->visibility_range().begin, 0.0f) << "the far mesh shows the released layers at every distance";

    camera_->set_position({300, 50, 300});
    frames_until([&] { return detail()->released_layers() == 0 && detail()->work_left() == 0 && TileChunks::running_tasks() == 0; });
    EXPECT_EQ(TileChunks::reloaded_count(), 2);
    EXPECT_EQ(cells_of("Buildings"), buildings);
    EXPECT_EQ(cells_of("Roads"), roads);
    EXPECT_EQ(far->visibility_range().begin, TileChunks::ranges().near);
}

// Between the cutting and the release distances a tile has nothing to do: it waits out of the
// frame's processing, and wakes to release once the camera goes on past the release distance.
TEST_F(TileReleaseTest, ATileBetweenTheCuttingAndReleaseDistancesWaitsThenReleasesWhenTheCameraGoesOn) {
    cut_near();
    const float half = static_cast<float>(MapStreamer::tile_size() / 2.0);
    const glm::vec3 centre = tile()->global_position() + glm::vec3(half, 50.0f, half);
    const float cutting = TileChunks::ranges().near + static_cast<float>(TileDetail::MARGIN);
    const auto release_margin = static_cast<float>(TileDetail::RELEASE_MARGIN);
    // Nearer the release distance than the cutting one: a short step outwards must wake it.
    camera_->set_position(centre + glm::vec3(cutting + 0.75f * release_margin, 0.0f, 0.0f));
    for (int i = 0; i < 4 * TileDetail::CHECK_EVERY; ++i) tree_.iteration(1.0 / 60);
    EXPECT_TRUE(TileFarWatch::is_parked(*detail()));
    EXPECT_FALSE(detail()->is_processing());
    EXPECT_EQ(detail()->released_layers(), 0U) << "nothing is released within the release distance";

    camera_->set_position(centre + glm::vec3(cutting + 1.25f * release_margin, 0.0f, 0.0f));
    frames_until([&] { return detail()->released_layers() == 2; });
    EXPECT_EQ(detail()->released_layers(), 2U);
    frames_until([&] { return TileFarWatch::is_parked(*detail()); }, 200);
    EXPECT_TRUE(TileFarWatch::is_parked(*detail())) << "released, it waits again";
}

TEST_F(TileReleaseTest, ALayerWhoseCellsLeftTheCacheStaysToTheFarMesh) {
    cut_near();
    camera_->set_position({8000, 50, 8000});
    frames_until([&] { return detail()->released_layers() == 2; });
    ASSERT_EQ(detail()->released_layers(), 2U);
    std::filesystem::remove_all(data / "user" / TileCache::FOLDER / "blocs_Buildings");
    camera_->set_position({300, 50, 300});
    frames_until([&] { return detail()->released_layers() == 0 && detail()->work_left() == 0 && TileChunks::running_tasks() == 0; });
    EXPECT_EQ(TileChunks::reloaded_count(), 1);
    EXPECT_EQ(tile()->find_child("ChunksBuildings"), nullptr);
    EXPECT_GT(cells_of("Roads").first, 0U);
    bool warned = false;
    for (const std::string& line : logged) warned |= line.starts_with("TileChunks: blocs de Buildings absents du cache");
    EXPECT_TRUE(warned);
}

// Layers whose meshes keep no arrays cannot be cut: far away, each is tried once and then left
// whole, so that finishing comes to rest instead of cutting them again on every look round. With
// a display each try is a worker task, which spans any number of frames: the count starts once
// the tile waits out of the frame.
TEST_F(TileReleaseTest, LayersThatCutIntoNothingAreTriedOnceAndFinishingRests) {
    for (const char* driver : {"headless", "offscreen"}) {
        SCOPED_TRACE(driver);
        engine::os::Machine::set_display_driver(driver);
        tree_.root()->remove_child(map_).reset();
        tree_.root()->remove_child(camera_).reset();
        start({}, "bas", false);
        ASSERT_EQ(TileChunks::async_meshes(), std::string_view(driver) != "headless");
        camera_->set_position({8000, 50, 8000});
        frames_until([&] { return detail() && detail()->is_prepared() && TileChunks::running_tasks() == 0; });
        ASSERT_TRUE(detail() && detail()->is_prepared());
        frames_until([&] { return TileFarWatch::is_parked(*detail()) && TileChunks::running_tasks() == 0; });
        ASSERT_TRUE(TileFarWatch::is_parked(*detail())) << "every layer tried, the tile waits";
        // Idle is a few frames of rest after the last try; then it must last.
        for (int i = 0; i < 10; ++i) tree_.iteration(1.0 / 60);
        int busy = 0;
        for (int i = 0; i < 200; ++i) {
            tree_.iteration(1.0 / 60);
            busy += TileChunks::is_idle() ? 0 : 1;
        }
        EXPECT_EQ(busy, 0) << "frames with finishing work once every layer was tried";
        EXPECT_TRUE(TileFarWatch::is_parked(*detail())) << "nothing woke it";
        EXPECT_EQ(detail()->released_layers(), 0U);
        EXPECT_NE(dynamic_cast<engine::MeshInstance3D*>(tile()->find_child("Buildings"))->mesh(), nullptr) << "kept whole";
    }
}

TEST_F(TileReleaseTest, NothingIsReleasedWhenReleaseIsOff) {
    for (const char* off : {TileChunks::ARG_NO_RELEASE, TileCache::ARG_OFF}) {
        SCOPED_TRACE(off);
        tree_.root()->remove_child(map_).reset();
        tree_.root()->remove_child(camera_).reset();
        start({off});
        cut_near();
        camera_->set_position({8000, 50, 8000});
        frames_until([&] { return detail()->released_layers() > 0; }, 400);
        EXPECT_EQ(detail()->released_layers(), 0U);
        EXPECT_FALSE(detail()->is_processing()) << "a node without work stops";
    }
}

// On desktop presets the buildings enter the far mesh whole, with their own surfaces and
// materials; on low presets they are merged into its vertex-coloured surface.
TEST_F(TileReleaseTest, BuildingFacadesEnterTheFarMeshWholeOnDesktopPresets) {
    for (const char* preset : {"moyen", "bas"}) {
        SCOPED_TRACE(preset);
        tree_.root()->remove_child(map_).reset();
        tree_.root()->remove_child(camera_).reset();
        start({}, preset);
        camera_->set_position({8000, 50, 8000});
        frames_until([&] { return detail() && detail()->is_prepared() && TileChunks::running_tasks() == 0; });
        ASSERT_TRUE(detail() && detail()->is_prepared());
        auto* far = dynamic_cast<engine::MeshInstance3D*>(tile()->find_child(TileChunks::FAR_NAME));
        auto* buildings = dynamic_cast<engine::MeshInstance3D*>(tile()->find_child("Buildings"));
        ASSERT_NE(far, nullptr);
        ASSERT_NE(buildings, nullptr);
        const engine::Mesh& own = *buildings->mesh();
        if (std::string_view(preset) == "moyen") {
            ASSERT_EQ(far->mesh()->surface_count(), 1 + own.surface_count());
            const engine::SurfaceDigest& a = far->mesh()->digests().at(1);
            const engine::SurfaceDigest& b = own.digests().at(0);
            EXPECT_EQ(std::tie(a.vertex_count, a.index_count, a.positions, a.indices, a.colors),
                      std::tie(b.vertex_count, b.index_count, b.positions, b.indices, b.colors))
                << "the same arrays, unchanged";
            EXPECT_EQ(far->mesh()->surface_material(1), own.surface_material(0));
            EXPECT_EQ(far->mesh()->kept_arrays(1), nullptr) << "the renderer holds the far mesh's only copy";
        } else {
            EXPECT_EQ(far->mesh()->surface_count(), 1);
        }
    }
}

// A tile whose results the tile cache holds keeps no copy of its layers' arrays: the finishing
// reads each layer back from the cache entry to merge the far meshes and to cut the cells, which
// come out as those of a tile that keeps its arrays.
TEST_F(TileReleaseTest, LayersReadBackFromTheCacheGiveTheCellsAndFarMeshesOfKeptOnes) {
    struct Seen {
        std::pair<size_t, uint32_t> buildings, roads;
        uint32_t far_triangles = 0;
        uint32_t far_vertices = 0;
    };
    const auto finish = [&](bool results) {
        restart("bas", results);
        cut_near();
        Seen s;
        s.buildings = cells_of("Buildings");
        s.roads = cells_of("Roads");
        for (const engine::SurfaceDigest& d : layer(TileChunks::FAR_NAME)->mesh()->digests()) s.far_vertices += d.vertex_count;
        s.far_triangles = layer(TileChunks::FAR_NAME)->mesh()->triangle_count();
        return s;
    };
    const Seen kept = finish(false);
    EXPECT_FALSE(tile()->layers_held());
    const Seen read = finish(true);
    ASSERT_TRUE(tile()->layers_held());
    for (const char* name : {"Ground", "Water"}) {
        const engine::MeshInstance3D* m = layer(name);
        if (!m || !m->mesh()) continue;
        EXPECT_EQ(m->mesh()->kept_arrays(0), nullptr) << name << ": no copy beside the renderer's";
    }
    EXPECT_EQ(read.buildings, kept.buildings);
    EXPECT_EQ(read.roads, kept.roads);
    EXPECT_GT(read.far_triangles, 1U) << "the far mesh holds the merged layers, not the empty stand-in";
    EXPECT_EQ(read.far_triangles, kept.far_triangles);
    EXPECT_EQ(read.far_vertices, kept.far_vertices);
    for (const std::string& line : logged) EXPECT_EQ(line.find("illisible"), std::string::npos) << line;

    // Released and brought back, the cells are those of the first cut.
    camera_->set_position({8000, 50, 8000});
    frames_until([&] { return detail()->released_layers() == 2; });
    ASSERT_EQ(detail()->released_layers(), 2U);
    camera_->set_position({300, 50, 300});
    frames_until([&] { return detail()->released_layers() == 0 && detail()->work_left() == 0 && TileChunks::running_tasks() == 0; });
    EXPECT_EQ(cells_of("Buildings"), kept.buildings);
    EXPECT_EQ(cells_of("Roads"), kept.roads);
}

// A layer whose results left the cache before it was cut stays whole, drawn as it stood, with a
// warning: nothing of it is lost.
TEST_F(TileReleaseTest, ALayerWhoseResultsLeftTheCacheStaysWhole) {
    restart("bas", true);
    camera_->set_position({8000, 50, 8000});
    frames_until([&] { return detail() && detail()->is_prepared() && TileChunks::running_tasks() == 0; });
    ASSERT_TRUE(detail() && detail()->is_prepared());
    ASSERT_TRUE(tile()->layers_held());
    std::filesystem::remove_all(data / "user" / TileCache::FOLDER / TileCache::RESULTS_LAYER);
    camera_->set_position({300, 50, 300});
    frames_until([&] { return detail()->work_left() == 0 && TileChunks::running_tasks() == 0; });
    ASSERT_EQ(detail()->work_left(), 0U);
    EXPECT_EQ(tile()->find_child("ChunksRoads"), nullptr);
    ASSERT_NE(layer("Roads"), nullptr);
    EXPECT_NE(layer("Roads")->mesh(), nullptr) << "kept whole";
    bool warned = false;
    for (const std::string& line : logged) warned |= line.starts_with("TileChunks : couche Roads de la tuile") && line.ends_with("laissée entière");
    EXPECT_TRUE(warned);
}
