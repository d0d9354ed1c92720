#include <gtest/gtest.h>

#include "src/essais/ab_measure.h"

using namespace game;

namespace {

AbSums sums(std::initializer_list<std::pair<double, double>> samples) {
    AbSums s;
    for (const auto& [gpu, fps] : samples) s.add_sample(gpu, fps);
    return s;
}

}  // namespace

TEST(AbMeasure, TheLineGivesEachStatesMeansAndTheGapOfTheFrameRateSums) {
    const AbSums a = sums({{4.0, 30.0}, {6.0, 34.0}, {5.0, 32.0}, {5.0, 32.0}});
    const AbSums b = sums({{2.0, 40.0}, {2.0, 40.0}, {2.0, 40.0}, {2.0, 40.0}});
    EXPECT_EQ(ab_comparison(a, b), "A gpu=5.00ms fps=32.0 | B gpu=2.00ms fps=40.0 | écart fps -20.0 %");
    EXPECT_EQ(ab_comparison(b, a), "A gpu=2.00ms fps=40.0 | B gpu=5.00ms fps=32.0 | écart fps +25.0 %");
}

TEST(AbMeasure, AStateThatDrewNoFrameGivesNoGapAndZeroMeans) {
    // A headless run draws nothing: the gap would divide by zero.
    const AbSums none = sums({{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}});
    EXPECT_EQ(ab_comparison(none, none), "A gpu=0.00ms fps=0.0 | B gpu=0.00ms fps=0.0 | écart fps n/d");
    EXPECT_EQ(ab_comparison(sums({{3.0, 20.0}}), none), "A gpu=3.00ms fps=20.0 | B gpu=0.00ms fps=0.0 | écart fps n/d");
    EXPECT_EQ(ab_comparison(AbSums{}, AbSums{}), "A gpu=0.00ms fps=0.0 | B gpu=0.00ms fps=0.0 | écart fps n/d");
    // B drew, A did not: the gap is a full loss.
    EXPECT_EQ(ab_comparison(none, sums({{1.0, 10.0}})), "A gpu=0.00ms fps=0.0 | B gpu=1.00ms fps=10.0 | écart fps -100.0 %");
}

TEST(AbMeasure, TheTotalWeighsEverySampleOfEveryView) {
    // Two views of four samples and one of two: the total is the mean over the ten samples,
    // not the mean of the three views' means.
    AbSums total;
    total.add(sums({{1.0, 10.0}, {1.0, 10.0}, {1.0, 10.0}, {1.0, 10.0}}));
    total.add(sums({{2.0, 20.0}, {2.0, 20.0}, {2.0, 20.0}, {2.0, 20.0}}));
    total.add(sums({{7.0, 70.0}, {7.0, 70.0}}));
    EXPECT_EQ(total.samples, 10);
    EXPECT_DOUBLE_EQ(total.mean_gpu(), 2.6);
    EXPECT_DOUBLE_EQ(total.mean_fps(), 26.0);
}

TEST(AbMeasure, ASampleMeansItsMeasuredFramesAndCountsTheEnginesOverTheRealWindow) {
    const AbSample drawn = ab_sample(12.0, 4, 6, 1.5);
    EXPECT_DOUBLE_EQ(drawn.gpu, 3.0);
    EXPECT_DOUBLE_EQ(drawn.fps, 4.0);
    // No frame drawn: a mean of 0, not a division by zero.
    const AbSample none = ab_sample(0.0, 0, 0, 1.5);
    EXPECT_DOUBLE_EQ(none.gpu, 0.0);
    EXPECT_DOUBLE_EQ(none.fps, 0.0);
    EXPECT_DOUBLE_EQ(ab_sample(0.0, 0, 3, 0.0).fps, 0.0);
}
