/*
 * Checks how the 3D render scale follows the GPU time. The tests feed frame() with GPU times and
 * frame durations; one second of them makes a window, and runs of slow or fast windows move the
 * scale down or up. The scale itself is shared state in GraphicsQuality, where the tests read it
 * and sometimes preset it, so it has to be reset between tests. The pure functions next_scale,
 * wanted and applies are checked by tables of their own, apart from the counting of windows.
 */
#include "src/temps/dynamic_resolution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "src/services/graphics_quality.h"

namespace game {
namespace {

using DR = DynamicResolution;
using engine::os::UserArgs;

class DynamicResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        GraphicsQuality::reset();
        // Keeps the standard output lines alone, so that a warning sent elsewhere does not upset
        // the counts of lines in the tests.
        engine::log::set_sink([this](engine::log::Level, bool to_stdout, std::string_view line) {
            if (to_stdout) lines.emplace_back(line);
        });
        node.configure(UserArgs({"--resolution-auto"}), true);
    }
    void TearDown() override {
        // The sink captures this fixture, so it must go before the fixture is destroyed. The reset
        // then gives the next test full scale again.
        engine::log::clear_sink();
        GraphicsQuality::reset();
    }

    // Feeds a window's mean GPU time as a run of 60 frames of one second in all.
    bool window(double gpu_ms, const DR::Inputs& in = {}) {
        bool set = false;
        // frame() stands on the left of the or: the other way round, a first true would skip the
        // remaining calls and cut the window short. The extra 1e-9 makes sure that 60 rounded
        // sixtieths add up to a full second.
        for (int i = 0; i < 60; ++i) set = node.frame(gpu_ms, 1.0 / 60.0 + 1e-9, in) || set;
        return set;
    }

    DR node;
    std::vector<std::string> lines;
};

TEST_F(DynamicResolutionTest, NextScaleTable) {
    struct Case {
        double scale, gpu_ms, floor, want;
    };
    // Steps are 0.05, or 0.1 for very slow windows, and the result stays between the floor and 1.
    // From 0.8 a step down would give 0.75, so the floor 0.77 wins. Going up from 0.77 lands on
    // 0.8, back on the grid of 0.05, and not on 0.82. A floor of 1.5 counts as 1.
    const Case cases[] = {
        {1.0, 25.0, 0.7, 0.95}, {1.0, 35.0, 0.7, 0.9},  {1.0, 21.0, 0.7, 1.0},  {1.0, 18.0, 0.7, 1.0},
        {0.9, 10.0, 0.7, 0.95}, {1.0, 10.0, 0.7, 1.0},  {0.8, 25.0, 0.77, 0.77}, {0.77, 10.0, 0.77, 0.8},
        {0.75, 35.0, 0.7, 0.7}, {0.9, 25.0, 0.2, 0.85}, {0.9, 40.0, 1.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.gpu_ms << " " << c.floor);
        EXPECT_NEAR(DR::next_scale(c.scale, c.gpu_ms, c.floor), c.want, 1e-9);
    }
}

// Runs of window means, each from full scale on the floor 0.7, and the scale after the last.
TEST_F(DynamicResolutionTest, SequencesOfWindows) {
    struct Case {
        std::vector<double> windows;
        double start, want;
        // Counts changes of the scale and not steps: two windows of 35 ms take two steps in one
        // change.
        int changes;
    };
    const std::vector<Case> cases = {
        {{25.0}, 1.0, 1.0, 0},                      // one slow window is not enough
        {{21.0, 21.0}, 1.0, 1.0, 0},                // 21 ms is not over
        {{21.1, 21.1}, 1.0, 0.95, 1},               // down after 2 windows over 21 ms
        {{29.4, 29.4}, 1.0, 0.95, 1},               // 29.4 ms still asks for one step
        {{29.5, 29.5}, 1.0, 0.9, 1},                // two steps over 29.4 ms
        {{25.0, 35.0}, 1.0, 0.9, 1},                // the second window says how far
        {{35.0, 25.0}, 1.0, 0.95, 1},
        {{25.0, 25.0, 25.0, 25.0}, 1.0, 0.9, 2},    // down at most once every 2 windows
        {{35.0, 35.0}, 0.75, 0.7, 1},               // not below the floor
        {{35.0, 35.0, 35.0, 35.0}, 0.7, 0.7, 0},
        {{10.0, 10.0, 10.0}, 0.9, 0.9, 0},          // 3 fast windows are not enough
        {{10.0, 10.0, 10.0, 10.0}, 0.9, 0.95, 1},   // up after 4 under 14 ms
        {{14.0, 14.0, 14.0, 14.0}, 0.9, 0.9, 0},    // 14 ms is not under
        {{10.0, 10.0, 10.0, 18.0, 10.0}, 0.9, 0.9, 0},  // a middle window breaks the run
        {{10.0, 10.0, 10.0, 10.0}, 1.0, 1.0, 0},    // never above full scale
        {{10.0, 10.0, 10.0, 10.0, 10.0, 10.0, 10.0, 10.0}, 0.8, 0.9, 2},
    };
    for (const Case& c : cases) {
        // The controller starts from the scale it finds in GraphicsQuality, and configure() leaves
        // that value alone. Without this line a case would inherit the result of the one before.
        GraphicsQuality::set_dynamic_scale(c.start);
        DR fresh;
        fresh.configure(UserArgs({"--resolution-auto"}), true);
        for (const double ms : c.windows) {
            for (int i = 0; i < 60; ++i) fresh.frame(ms, 1.0 / 60.0 + 1e-9, {});
        }
        SCOPED_TRACE(testing::Message() << c.windows.size() << " windows from " << c.start << ", first "
                                        << c.windows.front() << " ms");
        EXPECT_NEAR(GraphicsQuality::dynamic_scale(), c.want, 1e-9);
        EXPECT_EQ(fresh.changes(), c.changes);
    }
}

TEST_F(DynamicResolutionTest, TwoSlowWindowsStepDownOnceWithItsLine) {
    EXPECT_FALSE(window(25.0));
    EXPECT_DOUBLE_EQ(GraphicsQuality::dynamic_scale(), 1.0);
    EXPECT_TRUE(window(25.0));
    EXPECT_NEAR(GraphicsQuality::dynamic_scale(), 0.95, 1e-9);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Résolution automatique : 3D à 95 % (changement n° 1)");
}

TEST_F(DynamicResolutionTest, VerySlowWindowsTakeTwoStepsAtOnce) {
    window(35.0);
    window(35.0);
    EXPECT_NEAR(GraphicsQuality::dynamic_scale(), 0.9, 1e-9);
    EXPECT_EQ(node.changes(), 1);
}

TEST_F(DynamicResolutionTest, AMiddleWindowBreaksTheRun) {
    window(25.0);
    window(18.0);
    window(25.0);
    EXPECT_DOUBLE_EQ(GraphicsQuality::dynamic_scale(), 1.0);
    EXPECT_TRUE(lines.empty());
}

TEST_F(DynamicResolutionTest, TheFloorStopsTheDescentAndFourFastWindowsRaiseIt) {
    DR::Inputs in;
    in.floor = 0.77;
    std::vector<double> seen;
    // The scale drops at windows 2, 4, 6, 8 and 10. The last drop is cut from 0.05 to 0.03 by the
    // floor, and windows 11 to 14 change nothing.
    for (int i = 0; i < 14; ++i) {
        if (window(25.0, in)) seen.push_back(GraphicsQuality::dynamic_scale());
    }
    const std::vector<double> want = {0.95, 0.9, 0.85, 0.8, 0.77};
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(seen[i], want[i], 1e-9);
    for (int i = 0; i < 3; ++i) window(10.0, in);
    EXPECT_NEAR(GraphicsQuality::dynamic_scale(), 0.77, 1e-9);
    window(10.0, in);
    EXPECT_NEAR(GraphicsQuality::dynamic_scale(), 0.8, 1e-9);
}

TEST_F(DynamicResolutionTest, ARaisedFloorIsTakenAtTheNextWindow) {
    GraphicsQuality::set_dynamic_scale(0.75);
    DR::Inputs in;
    in.floor = 0.85;
    // A scale below the floor is corrected by a single window, without the run of two that a slow
    // GPU needs.
    EXPECT_TRUE(window(30.0, in));
    EXPECT_NEAR(GraphicsQuality::dynamic_scale(), 0.85, 1e-9);
}

TEST_F(DynamicResolutionTest, FramesWithoutAMeasureAddNothing) {
    // Two seconds without a GPU time, then a slow window: still only one window counted.
    for (int i = 0; i < 120; ++i) node.frame(0.0, 1.0 / 60.0, {});
    window(25.0);
    EXPECT_DOUBLE_EQ(GraphicsQuality::dynamic_scale(), 1.0);
}

TEST_F(DynamicResolutionTest, HeldAtFullScaleWhereItDoesNotApply) {
    GraphicsQuality::set_dynamic_scale(0.85);
    DR::Inputs in;
    in.preset = "bas";
    // One frame of 0.1 s is enough here: where the preset rules the feature out, the scale goes
    // back to 1.0 at once and does not wait for a window to fill.
    EXPECT_TRUE(node.frame(25.0, 0.1, in));
    EXPECT_DOUBLE_EQ(GraphicsQuality::dynamic_scale(), 1.0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Résolution automatique : 3D à 100 % (changement n° 1)");
    // Already at 1.0: nothing more is said.
    EXPECT_FALSE(node.frame(25.0, 0.1, in));
    EXPECT_EQ(lines.size(), 1u);

    DR::Inputs compat;
    compat.method = GraphicsQuality::COMPATIBILITY_METHOD;
    // Elsewhere four windows of 35 ms would bring the scale down to 0.8 in two changes.
    for (int i = 0; i < 4; ++i) window(35.0, compat);
    EXPECT_DOUBLE_EQ(GraphicsQuality::dynamic_scale(), 1.0);
}

TEST_F(DynamicResolutionTest, ThePlayersFixedChoiceUnlessForced) {
    DR::Inputs fixed;
    fixed.automatic = false;
    window(25.0, fixed);
    window(25.0, fixed);
    EXPECT_NEAR(GraphicsQuality::dynamic_scale(), 0.95, 1e-9);  // "--resolution-auto" wins

    // The first half left the shared scale at 0.95, which would spoil the check of the second
    // controller.
    GraphicsQuality::reset();
    DR plain;
    plain.configure(UserArgs(), false);
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < 60; ++i) plain.frame(25.0, 1.0 / 60.0 + 1e-9, fixed);
    }
    EXPECT_DOUBLE_EQ(GraphicsQuality::dynamic_scale(), 1.0);
}

TEST_F(DynamicResolutionTest, WhetherItWorksInThisRun) {
    EXPECT_TRUE(DR::wanted(UserArgs(), false));
    EXPECT_FALSE(DR::wanted(UserArgs(), true));
    EXPECT_TRUE(DR::wanted(UserArgs({"--resolution-auto"}), true));
    // The order of precedence: the fixed and reference flags beat "--resolution-auto", which in
    // turn beats a scenario, a capture and the second argument.
    EXPECT_FALSE(DR::wanted(UserArgs({"--resolution-auto", "--resolution-fixe"}), false));
    EXPECT_FALSE(DR::wanted(UserArgs({"--rendu-reference", "--resolution-auto"}), false));
    EXPECT_FALSE(DR::wanted(UserArgs({"--scenario=tram"}), false));
    EXPECT_FALSE(DR::wanted(UserArgs({"--capture=rue.png"}), false));
    EXPECT_TRUE(DR::wanted(UserArgs({"--scenario=tram", "--resolution-auto"}), false));
    EXPECT_TRUE(DR::applies("mobile", false, GraphicsQuality::FORWARD_METHOD));
    EXPECT_TRUE(DR::applies("ultra", false, ""));
    EXPECT_FALSE(DR::applies("tres_bas", false, ""));
    EXPECT_FALSE(DR::applies("bas", false, ""));
    EXPECT_FALSE(DR::applies("moyen", true, ""));
    EXPECT_FALSE(DR::applies("moyen", false, GraphicsQuality::COMPATIBILITY_METHOD));
    // A preset name that is not known does not switch the feature off; only the low presets above
    // do so by name.
    EXPECT_TRUE(DR::applies("nulle_part", false, ""));
}

}  // namespace
}  // namespace game
