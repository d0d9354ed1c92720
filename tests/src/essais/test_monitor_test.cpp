/*
 * Exercises TestMonitor in two ways: its two static rules, the limit read from the arguments and
 * the stalled test, are called with plain values, then a monitor is started on a SceneTree and
 * driven by iterating it. A started monitor gets its limit from the process-wide UserArgs set
 * before start, and what it prints is read through a log sink. Both are global, so a test that
 * sets one puts it back before its last assertions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/essais/test_monitor.h"

using namespace game;

TEST(TestMonitor, StallLimitFromArguments) {
    struct Case {
        std::vector<std::string> args;
        double expected;
    };
    // Without the argument the limit is 180 s, and of two the first wins: 12.5, not 99. The two
    // rejected values give 0, which turns the watch off instead of falling back to 180.
    const Case cases[] = {
        {{}, 180.0},
        {{"--test-stall=30"}, 30.0},
        {{"--test-stall=-5"}, 0.0},
        {{"--test-stall=abc"}, 0.0},
        {{"--test-stall=12.5", "--test-stall=99"}, 12.5},
    };
    int warnings = 0;
    engine::log::set_sink([&](engine::log::Level level, bool, std::string_view) {
        warnings += level == engine::log::Level::warning ? 1 : 0;
    });
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TestMonitor::stall_from_args(engine::os::UserArgs(c.args)), c.expected);
    // The sink holds a reference to the local counter, so it must be gone before the counter is.
    engine::log::clear_sink();
    EXPECT_EQ(warnings, 2) << "the negative and the non-numeric limits are reported";
}

// Game time is what a stall is judged on: a world living slower than the clock (a drawn run, a
// loaded machine) is not stalled until its limit of game time has passed; the wall clock only
// ends a run whose world has stopped ticking.
TEST(TestMonitor, StalledAfterItsLimitOfGameTimeOrFourLimitsOfWallClock) {
    struct Case {
        double game_idle, wall_idle, limit;
        bool stalled;
    };
    // Both bounds are strict: 30.0 s of game time at a limit of 30 still passes, 30.1 does not.
    // The wall clock bound is 4 x 30 = 120 s, so 110 passes and 120.1 does not.
    const Case cases[] = {
        {30.0, 30.0, 30.0, false},    {30.1, 30.1, 30.0, true},
        {29.0, 110.0, 30.0, false},   // the world at a quarter of real time
        {0.0, 120.1, 30.0, true},     // no tick for four limits
        {1e6, 1e6, 0.0, false},       // a limit of 0 turns the watch off
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestMonitor::is_stalled(c.game_idle, c.wall_idle, c.limit), c.stalled)
            << c.game_idle << " s of game time, " << c.wall_idle << " s of wall clock, limit " << c.limit;
    }
}

TEST(TestMonitor, AFastForwardedWorldIsJudgedOnItsTicksNotItsScaledTime) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--test-stall=1"}));
    engine::SceneTree tree;
    TestMonitor::start(tree, "train_ride");
    tree.iteration(1.0 / 60);
    TestMonitor::progress(tree, "en route");
    tree.set_time_scale(10.0);
    for (int i = 0; i < 45; ++i) tree.iteration(1.0 / 60);  // 0.75 s of ticks, 7.5 s of scaled time
    EXPECT_FALSE(tree.quit_requested());
    // These 30 ticks bring the total to at most 75, or 1.25 s, which is past the limit of 1 s. The
    // loop stops at the first quit request.
    for (int i = 0; i < 30 && !tree.quit_requested(); ++i) tree.iteration(1.0 / 60);
    engine::os::UserArgs::set_current(engine::os::UserArgs());
    EXPECT_TRUE(tree.quit_requested()) << "stalled once a second of ticks has run without progress";
}

TEST(TestMonitor, OneMonitorAddedAtFrameEndAndProgressKeepsTheStep) {
    engine::SceneTree tree;
    TestMonitor* a = TestMonitor::start(tree, "drive_car,swim");
    TestMonitor* b = TestMonitor::start(tree, "captures");
    EXPECT_EQ(a, b) << "a second start in the same frame answers the pending monitor";
    EXPECT_EQ(TestMonitor::find(tree), nullptr);
    // The started monitor enters the tree during this frame; until then find answers null.
    tree.iteration(1.0 / 60);
    ASSERT_EQ(TestMonitor::find(tree), a);
    EXPECT_EQ(a->title(), "drive_car,swim");
    EXPECT_EQ(a->step(), "démarrage");
    TestMonitor::progress(tree, "jouable");
    // Progress without a name leaves the step last named.
    TestMonitor::progress(tree);
    EXPECT_EQ(a->step(), "jouable");
    // A new title also starts the step again, at "début", so a step of the previous scenario is
    // not reported under the new one.
    TestMonitor::set_title(tree, "swim");
    EXPECT_EQ(a->step(), "début");
    EXPECT_EQ(a->banner_rect().width, 0) << "no banner on a headless display";
}

TEST(TestMonitor, AStalledRunQuitsWithCodeTwoAndNamesTheStep) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--test-stall=0.05"}));
    std::vector<std::string> out;
    engine::log::set_sink([&](engine::log::Level, bool to_stdout, std::string_view line) {
        if (to_stdout) out.emplace_back(line);
    });
    engine::SceneTree tree;
    TestMonitor::start(tree, "perf");
    tree.iteration(1.0 / 60);
    TestMonitor::progress(tree, "début de perf");
    // Three ticks already make 0.05 s, so the limit is passed within a few of the 40 turns.
    for (int i = 0; i < 40 && !tree.quit_requested(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        tree.iteration(1.0 / 60);
    }
    engine::log::clear_sink();
    engine::os::UserArgs::set_current(engine::os::UserArgs());
    ASSERT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 2);
    // The report comes first and the verdict last, with the title and the step last named.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], "SCENARIO FAIL perf: bloqué (début de perf)");
    EXPECT_NE(out[0].find("TEST BLOQUÉ : perf, aucune progression depuis 0 s"), std::string::npos);
}
