// The banner is drawn every frame of an automated run on a screen: a warm frame must not
// allocate. This program counts every operator new made while one is drawn.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/ui/canvas.h"
#include "src/essais/test_monitor.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

// The replacements pair malloc with free on purpose; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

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

    allocations = 0;
    counting = true;
    draw_frame(*monitor, canvas, list);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    engine::os::Machine::reset();
}

}  // namespace
}  // namespace game
