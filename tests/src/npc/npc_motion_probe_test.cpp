// The motion probe: what one pedestrian's samples add to its measures, and the crowd-wide totals,
// step share and overlapping pairs.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "src/npc/npc_motion_probe.h"

namespace game {
namespace {

constexpr double TICK = 1.0 / 60.0;
constexpr double PI = std::numbers::pi;

double rad(double deg) { return deg * PI / 180.0; }

// Feet level and under the body: no foot bears the weight more than the other.
void stand(NpcMotionProbe& p, double t, glm::vec3 pos, double yaw = 0.0, bool wants_move = false) {
    p.sample(t, pos, yaw, pos + glm::vec3(-0.1f, 0.0f, 0.0f), pos + glm::vec3(0.1f, 0.0f, 0.0f), wants_move);
}

// Samples at 60 Hz, six per window, one window per velocity (m/s along x), from x = 0; facing
// `yaw`. Returns the next tick number.
int walk_windows(NpcMotionProbe& p, const std::vector<double>& speeds, double yaw = -PI / 2, bool wants_move = true) {
    int k = 0;
    double x = 0.0;
    stand(p, 0.0, {0, 0, 0}, yaw, wants_move);
    for (double v : speeds) {
        for (int i = 0; i < 6; ++i) {
            x += v * TICK;
            ++k;
            stand(p, k * TICK, {static_cast<float>(x), 0, 0}, yaw, wants_move);
        }
    }
    return k;
}

TEST(NpcMotionProbe, TheFirstSampleOfATrackAndASampleNotLaterMeasureNothing) {
    NpcMotionProbe p;
    stand(p, 1.0, {0, 0, 0});
    EXPECT_EQ(p.time, 0.0);
    stand(p, 1.0, {5, 0, 0}, 3.0);  // not later: ignored, nothing remembered
    stand(p, 0.5, {5, 0, 0}, 3.0);
    EXPECT_EQ(p.time, 0.0);
    EXPECT_EQ(p.distance, 0.0);
    stand(p, 1.1, {1, 0, 0});
    EXPECT_NEAR(p.time, 0.1, 1e-12);
    EXPECT_NEAR(p.distance, 1.0, 1e-6);
    EXPECT_EQ(p.turn_max,
              0.0);  // measured from the last accepted yaw (0), not from 3.0

    // After a pause, a jump of place and heading is a new start, not a step or a turn.
    p.pause();
    EXPECT_FALSE(p.tracking());
    stand(p, 2.0, {50, 0, 50}, 2.0);
    EXPECT_NEAR(p.time, 0.1, 1e-12);
    EXPECT_NEAR(p.distance, 1.0, 1e-6);
    EXPECT_EQ(p.turn_max, 0.0);
    p.pause();
    p.pause();  // without a track: nothing
    EXPECT_NEAR(p.time, 0.1, 1e-12);
}

TEST(NpcMotionProbe, TurnRatesWrapAroundTheBackAndFlipsCountOnlyFastTurnsThatChangeSide) {
    NpcMotionProbe wrap;
    stand(wrap, 0.0, {0, 0, 0}, rad(179.0));
    stand(wrap, TICK, {0, 0, 0}, rad(-179.0));
    EXPECT_NEAR(wrap.turn_max, 120.0, 1e-6);
    EXPECT_EQ(wrap.turn_over, 0.0);

    struct Case {
        std::vector<double> rates;  // °/s, one per tick
        int flips;
        double over;  // s above 360 °/s
    };
    const std::vector<Case> cases = {
        {{40, 10, -40}, 1, 0.0},  // the slow turn keeps the remembered side
        {{40, 40, 40}, 0, 0.0},
        {{-40, 20, -40, 400, -400}, 2, 2 * TICK},
        {{10, -10, 10, -10}, 0, 0.0},  // all below 30 °/s: no shake
    };
    for (const Case& c : cases) {
        NpcMotionProbe p;
        double yaw = 0.0;
        stand(p, 0.0, {0, 0, 0}, yaw);
        for (size_t i = 0; i < c.rates.size(); ++i) {
            yaw += rad(c.rates[i]) * TICK;
            stand(p, (i + 1) * TICK, {0, 0, 0}, yaw);
        }
        EXPECT_EQ(p.turn_flips, c.flips) << c.rates.size() << " rates from " << c.rates[0];
        EXPECT_NEAR(p.turn_over, c.over, 1e-9);
    }
}

// One foot planted (lower by 5 cm) while the body moves 0.1 m along x per sample; the foot's x per
// sample is given. The next sample changes foot and closes the stance.
NpcMotionProbe stance_of(const std::vector<float>& foot_x) {
    NpcMotionProbe p;
    int k = 0;
    for (float fx : foot_x) {
        const glm::vec3 body(0.1f * static_cast<float>(k), 0.0f, 0.0f);
        p.sample(k * TICK, body, -PI / 2, {fx, 0.0f, 0.1f}, {body.x, 0.05f, -0.1f}, true);
        ++k;
    }
    const glm::vec3 body(0.1f * static_cast<float>(k), 0.0f, 0.0f);
    p.sample(k * TICK, body, -PI / 2, {body.x, 0.05f, 0.1f}, {body.x, 0.0f, -0.1f}, true);
    return p;
}

TEST(NpcMotionProbe, AStanceMeasuresThePlantedFootOverItsMiddleHalfOnly) {
    // Four samples: entries 1 and 3. The landing (entry 0) slides far, and does not count.
    const NpcMotionProbe four = stance_of({5.0f, 0.0f, -1.0f, 0.03f});
    EXPECT_EQ(four.stances, 1);
    EXPECT_NEAR(four.slide, 0.03, 1e-6);
    EXPECT_NEAR(four.slide_base, 0.2, 1e-6);
    EXPECT_NEAR(four.slide_forward, 0.03, 1e-6);
    EXPECT_NEAR(four.slide_ratio(), 0.15, 1e-5);

    // A foot slipping backwards against the travel counts negative along it.
    const NpcMotionProbe back = stance_of({0.0f, 0.0f, 0.0f, -0.04f});
    EXPECT_NEAR(back.slide_forward_ratio(), -0.2, 1e-5);

    // Three samples are too few.
    const NpcMotionProbe three = stance_of({0.0f, 0.0f, 0.5f});
    EXPECT_EQ(three.stances, 0);
    EXPECT_EQ(three.slide, 0.0);
}

TEST(NpcMotionProbe, AStandingBodyAddsNoStanceWhateverItsFeetDo) {
    NpcMotionProbe p;
    for (int k = 0; k < 240; ++k) {
        const float lift = (k / 20) % 2 == 0 ? 0.05f : -0.05f;  // the weight changes foot every 20 samples
        const float shuffle = 0.02f * static_cast<float>(k % 7);
        p.sample(k * TICK, {0, 0, 0}, 0.0, {shuffle, lift, 0}, {-shuffle, 0, 0}, false);
    }
    p.finish();
    EXPECT_EQ(p.stances, 0);
    EXPECT_EQ(p.slide, 0.0);
    EXPECT_EQ(p.slide_base, 0.0);
}

TEST(NpcMotionProbe, FinishClosesTheOpenStanceOnce) {
    NpcMotionProbe p;
    for (int k = 0; k < 30; ++k) {
        const glm::vec3 body(0.02f * static_cast<float>(k), 0.0f, 0.0f);
        p.sample(k * TICK, body, -PI / 2, {0.01f * static_cast<float>(k), 0.0f, 0.1f}, {body.x, 0.05f, -0.1f}, true);
    }
    EXPECT_EQ(p.stances, 0);
    p.finish();
    EXPECT_EQ(p.stances, 1);
    EXPECT_GT(p.slide_ratio(), 0.4);
    EXPECT_LT(p.slide_ratio(), 0.6);  // the foot drifts at half the body's speed
    p.finish();
    EXPECT_EQ(p.stances, 1);
}

TEST(NpcMotionProbe, WindowsOfATenthOfASecondJudgeSpeedBackwardsWalkingAndStuckTime) {
    // Facing −x while walking +x at 1.2 m/s for 5 windows: all backwards.
    NpcMotionProbe backwards;
    walk_windows(backwards, {1.2, 1.2, 1.2, 1.2, 1.2}, PI / 2);
    EXPECT_EQ(backwards.speed_n, 5);
    EXPECT_NEAR(backwards.mean_speed(), 1.2,
                1e-5);  // the exact elapsed time of each window
    EXPECT_NEAR(backwards.backwards_time, 0.5, 1e-9);
    EXPECT_EQ(backwards.jolts, 0);

    // Facing the way: not backwards.
    NpcMotionProbe ahead;
    walk_windows(ahead, {1.2, 1.2});
    EXPECT_EQ(ahead.backwards_time, 0.0);

    // Stopped while meant to walk: the longest unbroken run; a step breaks it.
    NpcMotionProbe stuck;
    walk_windows(stuck, {0.0, 0.0, 0.0, 1.0, 0.0, 0.0});
    EXPECT_NEAR(stuck.stuck_max, 0.3, 1e-9);
    NpcMotionProbe resting;
    walk_windows(resting, {0.0, 0.0, 0.0}, -PI / 2, false);
    EXPECT_EQ(resting.stuck_max, 0.0);
    EXPECT_EQ(resting.mean_speed(), 0.0);
}

TEST(NpcMotionProbe, AnAboutTurnForgetsBothWindowsSoTheNextJoltAndTurnWait) {
    NpcMotionProbe p;
    // Back at the third window; the fourth (twice as fast) counts no jolt; the next about-turn is
    // the sixth, against the fourth.
    walk_windows(p, {1.2, 1.2, -1.2, -2.4, 1.2, 1.2});
    EXPECT_EQ(p.reversals, 2);
    EXPECT_EQ(p.jolts, 2);  // the third (24 m/s²) and the fifth (36 m/s²)
    EXPECT_NEAR(p.jolt_max, 36.0, 1e-3);
}

TEST(NpcMotionProbe, TotalPoolsSlidesOverStancesAndAveragesOnlyWalkersSpeeds) {
    const NpcMotionTotals none = NpcMotionProbe::total({});
    EXPECT_EQ(none.passants, 0);
    EXPECT_EQ(none.glissement, 0.0);
    EXPECT_EQ(none.vitesse, 0.0);

    NpcMotionProbe a, b, slow;
    a.slide = 0.1;
    a.slide_base = 1.0;
    a.slide_forward = 0.05;
    a.speed_sum = 2.0;
    a.speed_n = 2;  // 1.0 m/s
    a.turn_max = 100;
    a.jolts = 1;
    a.reversals = 2;
    a.stuck_max = 1.5;
    a.time = 10;
    a.distance = 12;
    b.slide = 0.3;
    b.slide_base = 3.0;
    b.slide_forward = -0.01;
    b.speed_sum = 1.4;
    b.speed_n = 1;  // 1.4 m/s
    b.turn_max = 250;
    b.jolts = 2;
    b.turn_flips = 3;
    b.stuck_max = 0.5;
    b.time = 5;
    b.distance = 6;
    slow.time = 20;  // never above 0.4 m/s: out of the speed mean
    const std::vector<const NpcMotionProbe*> probes = {&a, &b, &slow};
    const NpcMotionTotals t = NpcMotionProbe::total(probes);
    EXPECT_EQ(t.passants, 3);
    EXPECT_DOUBLE_EQ(t.temps, 35.0);
    EXPECT_DOUBLE_EQ(t.distance, 18.0);
    EXPECT_DOUBLE_EQ(t.glissement, 0.1);  // 0.4 / 4.0, not the mean of the ratios
    EXPECT_DOUBLE_EQ(t.glissement_avant, 0.01);
    EXPECT_DOUBLE_EQ(t.rotation_max, 250.0);
    EXPECT_EQ(t.a_coups, 3);
    EXPECT_EQ(t.demi_tours, 2);
    EXPECT_EQ(t.tremblements, 3);
    EXPECT_DOUBLE_EQ(t.blocage_max, 1.5);
    EXPECT_NEAR(t.vitesse, 1.2, 1e-12);
    EXPECT_NEAR(t.vitesse_ecart, 0.2, 1e-12);  // divided by the count
}

TEST(NpcMotionProbe, PhasesInStepAreCloseAroundTheCycle) {
    struct Case {
        std::vector<double> phases;
        double share;
    };
    const std::vector<Case> cases = {
        {{0.02, 0.98}, 1.0},  // 0.04 apart across the cycle's end
        {{0.1, 0.2}, 0.0},   {{0.5}, 0.0}, {{}, 0.0}, {{0.0, 0.03, 0.5, 0.6}, 1.0 / 6.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(NpcMotionProbe::phase_sync(c.phases), c.share) << c.phases.size();
    const std::vector<double> wide = {0.1, 0.2};
    EXPECT_DOUBLE_EQ(NpcMotionProbe::phase_sync(wide, 0.15), 1.0);
}

TEST(NpcMotionProbe, BodiesOverlapInsideSixTenthsOfTheirRadii) {
    const std::vector<float> two = {0.35f, 0.35f};
    for (const glm::vec2 origin : {glm::vec2(0.0f), glm::vec2(-1234.5f, 987.25f)}) {
        const std::vector<glm::vec2> near = {origin, origin + glm::vec2(0.41f, 0.0f)};
        const std::vector<glm::vec2> touching = {origin, origin + glm::vec2(0.0f, 0.42f)};
        EXPECT_EQ(NpcMotionProbe::overlaps(near, two).size(), 1U);
        EXPECT_TRUE(NpcMotionProbe::overlaps(touching, two).empty());
    }
    // Ordered by i, then j; the player's wider body reaches farther.
    const std::vector<glm::vec2> pts = {{0, 0}, {5, 0}, {0.3f, 0}, {5.2f, 0.2f}, {0.45f, 0.1f}};
    const std::vector<float> radii = {0.35f, 0.35f, 0.35f, 0.35f, 0.4f};
    const std::vector<std::array<int, 2>> pairs = NpcMotionProbe::overlaps(pts, radii);
    const std::vector<std::array<int, 2>> expected = {{0, 2}, {1, 3}, {2, 4}};
    EXPECT_EQ(pairs, expected);
}

}  // namespace
}  // namespace game
