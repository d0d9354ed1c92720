// A frame of the minimap must not allocate once warm: this program counts every operator new
// made while one is processed and drawn.

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/jobs/worker_pool.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas.h"
#include "src/ui/minimap.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/minimap_load.h"

using namespace game;

namespace {

TEST(MinimapAllocation, WarmFramesDoNotAllocate) {
    engine::SceneTree tree;
    auto* minimap = tree.root()->emplace_child<Minimap>();
    minimap->set_forced_visible(true);
    test_support::load_minimap(*minimap);
    // The counter sees the whole program, so worker jobs still running could add allocations that
    // belong to no frame.
    engine::jobs::WorkerPool::shared().wait_idle();  // the map's reading, done with
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    int step = 0;
    // One whole frame: a pin moves by a metre, the tree runs a 60 Hz step, and the minimap is
    // drawn and built into triangles. The pin's own data is read back from the registry, so
    // load_minimap must have set ride_pickup_2 beforehand.
    const auto frame = [&] {
        // The owners move their pins every frame.
        minimap->add_marker("ride_pickup_2", {30.0 + step, 10.0}, "ride_pickup",
                            minimap->get_markers().at("ride_pickup_2").data);
        ++step;
        tree.iteration(1.0 / 60.0);
        canvas.begin_frame();
        minimap->_draw(canvas, {1280, 720});
        canvas.build(list);
    };
    // The canvas, the draw list and the layers' buffers grow to their working size here; those
    // outlive the frame, so later frames can reuse the room.
    for (int i = 0; i < 3; ++i) frame();
    // A hidden or nearly empty minimap would also allocate nothing, so these two checks make sure
    // that the frames counted do real work.
    ASSERT_TRUE(minimap->is_visible());
    ASSERT_GT(list.indices.size(), 1000u);
    const long before = test_support::allocation_count();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(test_support::allocation_count(), before);
}

}  // namespace

#include "engine/map/map_coords.h"
#include "src/navibus/ferry_network.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/minimap_ferries.h"
#include "src/ui/minimap_places.h"
#include "src/world/public_places.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

class MinimapLayersAllocation : public DataFolderTest {};

// The places and ferry layers only walk their caches once these are built.
TEST_F(MinimapLayersAllocation, WarmFramesWithPlacesAndFerriesDoNotAllocate) {
    TerrainManager::clear();
    // The reference tile has to be set before world_to_gps, which converts metres around it into
    // degrees.
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
    const glm::dvec2 school = TerrainManager::world_to_gps({30.0, -20.0});
    const glm::dvec2 station = TerrainManager::world_to_gps({-40.0, 10.0});
    write(PublicPlaces::FILE, engine::format(R"({"lieux": [
        {"id": "e", "type": "ecole", "nom": "École", "lon": %.9f, "lat": %.9f},
        {"id": "g", "type": "gare", "nom": "Gare", "lon": %.9f, "lat": %.9f}]})",
                                             school.x, school.y, station.x, station.y));
    // The file has to be written before this reload. The two minimap caches are static, so they
    // are emptied to make the first frame build them from this test's data.
    PublicPlaces::reload();
    MinimapPlaces::clear();
    MinimapFerries::clear();

    engine::SceneTree tree;
    auto owned = std::make_unique<FerryNetwork>();
    // Keeps the node from setting itself up, as the test supplies its single route by hand.
    owned->auto_setup = false;
    auto* network = static_cast<FerryNetwork*>(tree.root()->add_child(std::move(owned)));
    auto route = std::make_shared<FerryRoute>();
    route->ref = "N1";
    // The line runs 600 m east from x = -300 and distances holds the length run up to each point,
    // so the stop at 280 stands at x = -20.
    route->line->points = {{-300, 0, 40}, {300, 0, 40}};
    route->line->distances = {0.0f, 600.0f};
    route->stops = {{"Gare Maritime", 280.0, 1}, {"Trentemoult", 600.0, 1}};
    network->routes = {route};
    // The ferry layer collects nothing before this flag is up.
    network->ready_all = true;

    auto* minimap = tree.root()->emplace_child<Minimap>();
    minimap->set_forced_visible(true);
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    const auto frame = [&] {
        tree.iteration(1.0 / 60.0);
        canvas.begin_frame();
        minimap->_draw(canvas, {1280, 720});
        canvas.build(list);
    };
    for (int i = 0; i < 3; ++i) frame();
    // What the minimap hands its workers (the map's reading) is done, and its answer taken in
    // a frame, before the frames counted.
    engine::jobs::WorkerPool::shared().wait_idle();
    frame();
    // Proves that both layers hold something to draw; with empty lists the count below would pass
    // for nothing.
    ASSERT_EQ(MinimapFerries::lines().size(), 1u);
    ASSERT_EQ(MinimapPlaces::items().size(), 2u);
    const long before = test_support::allocation_count();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(test_support::allocation_count(), before);
    // These tables outlive the test, so they are emptied for whatever runs next in the same
    // program.
    MinimapPlaces::clear();
    MinimapFerries::clear();
    PublicPlaces::clear();
    TerrainManager::clear();
}

}  // namespace
}  // namespace game
