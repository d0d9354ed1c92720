// A frame of the speedometer and of the position panel must not allocate once warm, even a frame
// that repaints the dial's readout and rev counter: this program counts every operator new made
// while they are processed and drawn.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/ui/canvas.h"
#include "src/ui/debug_hud.h"
#include "src/ui/speedometer.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/player_stand_in.h"

using namespace game;

namespace {

TEST(SpeedometerAllocation, WarmFramesDoNotAllocateEvenWhenTheReadoutChanges) {
    engine::os::UserArgs::set_current(engine::os::UserArgs(std::vector<std::string>{"--infos-position"}));
    engine::SceneTree tree;
    auto* player = tree.root()->emplace_child<PlayerStandIn>();
    auto* meter = tree.root()->emplace_child<Speedometer>();
    auto* hud = tree.root()->emplace_child<DebugHud>();
    engine::ui::Canvas canvas;
    engine::render::CanvasDrawList list;
    int step = 0;
    const auto frame = [&] {
        // The car speeds up and revs higher frame after frame; the player walks on.
        const Speedometer::CarReading car{.kmh = 30.0 + (step % 80), .throttle = 0.5, .gear = step % 5,
                                          .rpm = 1000.0 + 60.0 * (step % 90), .headlights = step % 40 < 20};
        ++step;
        player->set_global_position({static_cast<float>(step), 12.0f, -3.0f * static_cast<float>(step)});
        tree.iteration(1.0 / 60.0);
        meter->advance(1.0 / 60.0, &car);
        canvas.begin_frame();
        meter->_draw(canvas, {1920, 1080});
        hud->_draw(canvas, {1920, 1080});
        canvas.build(list);
    };
    // Every readout and rev count once, so the glyphs are in the atlas.
    for (int i = 0; i < 400; ++i) frame();
    ASSERT_TRUE(meter->visible());
    ASSERT_TRUE(hud->is_visible());
    ASSERT_EQ(hud->lines().size(), 2u);
    const int repaints = meter->repaints();
    const long before = test_support::allocation_count();
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(test_support::allocation_count(), before);
    EXPECT_GT(meter->repaints(), repaints + 30) << "frames that repaint were counted";
    engine::os::UserArgs::set_current({});
}

}  // namespace
