// A frame of the minimap must not allocate once warm: this program counts every operator new
// made while one is processed and drawn.

#include <gtest/gtest.h>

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
    engine::jobs::WorkerPool::shared().wait_idle();  // the map's reading, done with
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    int step = 0;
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
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(minimap->is_visible());
    ASSERT_GT(list.indices.size(), 1000u);
    const long before = test_support::allocation_count();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(test_support::allocation_count(), before);
}

}  // namespace
