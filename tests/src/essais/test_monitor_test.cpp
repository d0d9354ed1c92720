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
    engine::log::clear_sink();
    EXPECT_EQ(warnings, 2) << "the negative and the non-numeric limits are reported";
    EXPECT_TRUE(TestMonitor::is_stalled(0, 30001, 30));
    EXPECT_FALSE(TestMonitor::is_stalled(0, 30000, 30));
    EXPECT_FALSE(TestMonitor::is_stalled(0, 1000000, 0)) << "a limit of 0 turns the watch off";
}

TEST(TestMonitor, OneMonitorAddedAtFrameEndAndProgressKeepsTheStep) {
    engine::SceneTree tree;
    TestMonitor* a = TestMonitor::start(tree, "drive_car,swim");
    TestMonitor* b = TestMonitor::start(tree, "captures");
    EXPECT_EQ(a, b) << "a second start in the same frame answers the pending monitor";
    EXPECT_EQ(TestMonitor::find(tree), nullptr);
    tree.iteration(1.0 / 60);
    ASSERT_EQ(TestMonitor::find(tree), a);
    EXPECT_EQ(a->title(), "drive_car,swim");
    EXPECT_EQ(a->step(), "démarrage");
    TestMonitor::progress(tree, "jouable");
    TestMonitor::progress(tree);
    EXPECT_EQ(a->step(), "jouable");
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
    for (int i = 0; i < 40 && !tree.quit_requested(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        tree.iteration(1.0 / 60);
    }
    engine::log::clear_sink();
    engine::os::UserArgs::set_current(engine::os::UserArgs());
    ASSERT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 2);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], "SCENARIO FAIL perf: bloqué (début de perf)");
    EXPECT_NE(out[0].find("TEST BLOQUÉ : perf, aucune progression depuis 0 s"), std::string::npos);
}
