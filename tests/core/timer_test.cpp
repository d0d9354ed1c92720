/*
 * Drives timers through tree iterations of 0.01 s and checks when they fire and stop. Autostart
 * sets them counting without a start call, and the listeners are connected before the first
 * iteration, so no timeout is missed.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"

using namespace engine;

TEST(Timer, RepeatsOnScheduleAndStopsWhenOneShot) {
    SceneTree tree;
    auto* repeating = tree.root()->emplace_child<Timer>(TimerSettings{.wait_time = 0.25, .autostart = true});
    auto* once = tree.root()->emplace_child<Timer>(TimerSettings{.wait_time = 0.25, .one_shot = true, .autostart = true});
    int repeats = 0;
    int ones = 0;
    repeating->timeout.connect([&] { ++repeats; });
    once->timeout.connect([&] { ++ones; });
    for (int i = 0; i < 100; ++i) tree.iteration(0.01);  // 1 s
    // 1 s holds four waits of 0.25 s, and the repeating timer rearms itself after each.
    EXPECT_EQ(repeats, 4);
    EXPECT_EQ(ones, 1);
    EXPECT_TRUE(once->is_stopped());
}

TEST(Timer, PauseAndTimeScaleFollowItsSettings) {
    SceneTree tree;
    auto* game = tree.root()->emplace_child<Timer>(TimerSettings{.wait_time = 1.0, .one_shot = true, .autostart = true});
    auto* real = tree.root()->emplace_child<Timer>(
        TimerSettings{.wait_time = 1.0, .one_shot = true, .autostart = true, .ignore_time_scale = true});
    // Ignoring the time scale does not exempt a timer from the pause; this mode does. Its count
    // then goes from 0.3 s to 1.0 s over the 70 paused frames.
    real->set_process_mode(ProcessMode::always);
    tree.set_time_scale(4.0);
    for (int i = 0; i < 30; ++i) tree.iteration(0.01);  // 0.3 s real, 1.2 s scaled
    EXPECT_TRUE(game->is_stopped());
    EXPECT_FALSE(real->is_stopped());
    tree.set_pause(true);
    for (int i = 0; i < 70; ++i) tree.iteration(0.01);
    EXPECT_TRUE(real->is_stopped()) << "an always-processing timer counts on during a pause";
}
