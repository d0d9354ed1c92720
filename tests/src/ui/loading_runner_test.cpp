/*
 * Steps the figure that runs ahead of the loading bar and checks its position, speed and glances
 * back. Progress sets the fill it must stay in front of, `step` moves it by a given time, and
 * `tick` derives that time from clock readings. `finish` sends it off the right edge, after which
 * `gone` is set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "src/ui/loading_runner.h"

using namespace game;

namespace {

constexpr double DT = 1.0 / 60.0;

TEST(LoadingRunnerTest, SampleEasesBetweenKeysAndWraps) {
    const std::array<float, 8>& b = LoadingRunner::BOB;
    EXPECT_FLOAT_EQ(LoadingRunner::sample(b, 0.0), 0.0f);
    EXPECT_FLOAT_EQ(LoadingRunner::sample(b, 0.25), 2.4f);
    EXPECT_FLOAT_EQ(LoadingRunner::sample(b, 1.25), 2.4f);
    EXPECT_FLOAT_EQ(LoadingRunner::sample(b, 1.0 / 16.0), 0.6f);  // halfway, eased: u = 0.5
    EXPECT_NEAR(LoadingRunner::sample(b, 15.0 / 16.0), 0.7f, 1e-5);  // last key back to the first
    // A quarter of the way between two keys, the easing 3u² − 2u³ gives 0.1875 − 0.03125 = 0.15625
    // of the 1.2 rise.
    EXPECT_NEAR(LoadingRunner::sample(b, 1.0 / 32.0), 1.2f * 0.15625f, 1e-5);
}

TEST(LoadingRunnerTest, StalledRunnerSettlesAheadOfTheFillAndLooksBackNowAndThen) {
    LoadingRunner r;
    r.set_box({1000, 44}, 1200);
    r.set_progress(0.4);
    std::vector<double> look_starts;
    std::vector<double> look_ends;
    bool was = false;
    for (int i = 0; i < 60 * 40; ++i) {
        r.step(DT);
        const double t = (i + 1) * DT;
        // Only changes are noted, so starts and ends alternate, beginning with a start.
        if (r.looking_back() != was) (r.looking_back() ? look_starts : look_ends).push_back(t);
        was = r.looking_back();
    }
    EXPECT_NEAR(r.hip_x(), 400.0 + LoadingRunner::LEAD, 0.01);
    EXPECT_NEAR(r.speed(), 0.0, 0.01);
    ASSERT_GE(look_starts.size(), 6u);
    // The run may stop during a glance, leaving one start without an end, so the loop follows the
    // ends. Times are known only to the frame, hence the tolerance of two frames.
    for (size_t i = 0; i < look_ends.size(); ++i) {
        EXPECT_NEAR(look_ends[i] - look_starts[i], LoadingRunner::LOOK_TIME, 2 * DT);
        if (i + 1 < look_starts.size()) {
            const double gap = look_starts[i + 1] - look_ends[i];
            EXPECT_GE(gap, 1.6 - 2 * DT);
            EXPECT_LE(gap, 4.8 + 2 * DT);
        }
    }
}

TEST(LoadingRunnerTest, NeverFallsBehindTheFillWhenTheBarJumps) {
    LoadingRunner r;
    r.set_box({1000, 44}, 1200);
    r.step(DT);
    r.set_progress(0.9);
    r.step(DT);
    // The fill stands at 0.9 × 1000 = 900, and a single step must already bring the whole figure
    // clear of it.
    EXPECT_GE(r.hip_x(), 900.0f + LoadingRunner::BACK_REACH + LoadingRunner::MIN_GAP);
    EXPECT_FALSE(r.looking_back());
}

TEST(LoadingRunnerTest, FinishingRunsOffTheRightEdgeWithinASecond) {
    LoadingRunner r;
    r.set_box({1680, 44}, 1800);
    r.set_progress(1.0);
    // Two seconds let the figure settle before it is told to leave.
    for (int i = 0; i < 120; ++i) r.step(DT);
    r.finish();
    double t = 0.0;
    double top_speed = 0.0;
    // The time limit ends the loop even if the figure never leaves.
    while (!r.gone && t < 2.0) {
        r.step(DT);
        t += DT;
        // True for the first step only; half a frame of slack avoids comparing floats for
        // equality.
        if (t <= DT * 1.5) {
            EXPECT_GE(r.speed(), 300.0);
        }
        top_speed = std::max(top_speed, r.speed());
    }
    EXPECT_TRUE(r.gone);
    EXPECT_LT(t, 1.0);
    EXPECT_LE(top_speed, LoadingRunner::EXIT_SPEED);
    EXPECT_GT(r.left_edge(), 1800.0f);
    EXPECT_FALSE(r.looking_back());
}

TEST(LoadingRunnerTest, RealClockStepsAreClampedAndTheFirstReadingOnlyStarts) {
    LoadingRunner a;
    LoadingRunner b;
    a.set_progress(0.5);
    b.set_progress(0.5);
    a.tick(1'000'000);
    // Setting progress does not move the figure by itself; only a step does.
    EXPECT_FLOAT_EQ(a.hip_x(), LoadingRunner::LEAD);  // no step yet
    a.tick(6'000'000);                                // a 5 s stall counts as 0.25 s
    b.step(LoadingRunner::MAX_STEP);
    EXPECT_FLOAT_EQ(a.hip_x(), b.hip_x());
}

TEST(LoadingRunnerTest, LeftEdgeCoversEveryStrokeAndTheHead) {
    LoadingRunner r;
    r.set_progress(0.2);
    for (int i = 0; i < 37; ++i) r.step(DT);
    const RunnerShapes s = r.shapes();
    float left = s.head.x - s.head_radius;
    for (const RunnerStroke& k : s.strokes) {
        ASSERT_GE(k.count, 2);
        // A stroke reaches half its width beyond its points, so the outermost point alone would
        // put the edge too far right.
        for (int i = 0; i < k.count; ++i) left = std::min(left, k.points[static_cast<size_t>(i)].x - k.width / 2);
    }
    EXPECT_FLOAT_EQ(r.left_edge(), left);
    EXPECT_LT(r.left_edge(), r.hip_x());
}

}  // namespace
