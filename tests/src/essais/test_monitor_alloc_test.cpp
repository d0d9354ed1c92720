// The banner is drawn every frame of an automated run on a screen: a warm frame must not
// allocate. This program counts every operator new made while one is drawn.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/ui/canvas.h"
#include "src/essais/test_monitor.h"
#include "tests/support/allocation_counter.h"

namespace game {
namespace {

void draw_frame(TestMonitor& monitor, engine::ui::Canvas& canvas, engine::render::CanvasDrawList& list) {
    canvas.begin_frame();
    canvas.set_layer(TestMonitor::LAYER);
    monitor._draw(canvas, {1280, 720});
    canvas.build(list);
}

TEST(TestMonitorAllocation, WarmBannerFramesDoNotAllocate) {
    engine::os::Machine::set_display_driver("x11");  // a screen: the monitor shows its banner
    engine::SceneTree tree;
    TestMonitor* monitor = TestMonitor::start(tree, "drive_car,swim");
    tree.iteration(1.0 / 60);
    ASSERT_EQ(TestMonitor::find(tree), monitor);
    TestMonitor::progress(tree, "zone gare construite");

    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    draw_frame(*monitor, canvas, list);
    draw_frame(*monitor, canvas, list);
    ASSERT_GT(monitor->banner_rect().width, 0) << "the banner is drawn";

    const long before = test_support::allocation_count();
    draw_frame(*monitor, canvas, list);
    EXPECT_EQ(test_support::allocation_count(), before);
    engine::os::Machine::reset();
}

}  // namespace
}  // namespace game
