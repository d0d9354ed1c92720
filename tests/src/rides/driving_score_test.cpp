/*
 * Feeds a driving score with made-up speed samples and checks what each fault costs. Each case
 * starts from a new score at 5.0 and names the exact value left, so a fault counted twice or
 * missed shows at once. The last test covers the whole-number rating, which stays between 1 and 5.
 */
#include "src/rides/driving_score.h"

#include <gtest/gtest.h>

#include <vector>

namespace game {
namespace {

constexpr double DT = 0.1;
const glm::mat3 NORTH_UP(1.0F);  // +z forward

// Samples of the forward speed (m/s), one per DT, under a limit, braking or not.
double after(const std::vector<double>& speeds, double limit_kmh = 0.0, bool braking = false) {
    DrivingScore score;
    // With the identity basis a velocity along z is purely forward, so these samples never count
    // as sideways movement.
    for (const double v : speeds) score.sample(DT, {0.0, 0.0, v}, NORTH_UP, limit_kmh, braking);
    return score.value();
}

std::vector<double> steady(double v, int samples) { return std::vector<double>(static_cast<size_t>(samples), v); }

TEST(DrivingScore, SpeedingCrashesAndHarshMovesCostTheirShare) {
    struct Case {
        const char* what;
        std::vector<double> speeds;
        double limit;
        bool braking;
        double expected;
    };
    std::vector<double> crash = steady(10.0, 5);
    crash.push_back(5.0);
    std::vector<double> hard_crash = steady(10.0, 5);
    hard_crash.push_back(2.0);
    std::vector<double> two_bumps = steady(10.0, 3);
    for (const double v : {5.5, 5.5, 5.5, 1.0}) two_bumps.push_back(v);  // 0.3 s after the first
    std::vector<double> swerve = steady(10.0, 3);
    // 31 samples have 30 steps of 0.1 s between them, hence 3 s, and 15 km/h over costs 0.1 a
    // second. Falling from 10 to 5 m/s in one sample costs 0.5 as a crash plus 0.15 as a harsh
    // stop; braking leaves only the 0.15, and a fall of 8 m/s doubles the crash share.
    const std::vector<Case> cases = {
        {"15 km/h over for 3 s", steady(65.0 / 3.6, 31), 50.0, false, 5.0 - 0.3},
        {"15 km/h over for 6 s", steady(65.0 / 3.6, 61), 50.0, false, 5.0 - 0.6},
        {"within 10 km/h", steady(59.0 / 3.6, 61), 50.0, false, 5.0},
        {"no known limit", steady(40.0, 61), 0.0, false, 5.0},
        {"a crash, and its hard stop", crash, 0.0, false, 5.0 - 0.5 - 0.15},
        {"the same drop braking", crash, 0.0, true, 5.0 - 0.15},
        {"a hard crash", hard_crash, 0.0, false, 5.0 - 1.0 - 0.15},
        {"one crash per half second", two_bumps, 0.0, false, 5.0 - 0.5 - 0.15},
    };
    for (const Case& c : cases) EXPECT_NEAR(after(c.speeds, c.limit, c.braking), c.expected, 1e-9) << c.what;

    // Across: turning a 10 m/s heading by 90° in one sample is a harsh move, counted once a second.
    DrivingScore score;
    score.sample(DT, {0.0, 0.0, 10.0}, NORTH_UP, 0.0, false);
    score.sample(DT, {1.0, 0.0, 10.0}, NORTH_UP, 0.0, false);  // 10 m/s² across
    // A second equal sideways jolt 0.1 s later must add nothing, so 0.15 is taken once.
    score.sample(DT, {2.0, 0.0, 10.0}, NORTH_UP, 0.0, false);
    EXPECT_NEAR(score.value(), 5.0 - 0.15, 1e-9);
}

TEST(DrivingScore, AHitCapsTheRatingAtTwoAndTheRatingStaysBetweenOneAndFive) {
    DrivingScore score;
    EXPECT_EQ(score.rating(), 5);
    score.on_npc_hit();
    EXPECT_EQ(score.rating(), 2);
    // Further hits lower the rating again, down to its floor of 1.
    for (int i = 0; i < 5; ++i) score.on_npc_hit();
    EXPECT_EQ(score.rating(), 1);
    score.reset();
    EXPECT_EQ(score.rating(), 5);
    EXPECT_DOUBLE_EQ(score.value(), DrivingScore::START);
}

}  // namespace
}  // namespace game
