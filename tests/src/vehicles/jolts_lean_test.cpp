/*
 * Covers two kinds of body response: how strongly an impact or a bump is felt, and how far the
 * body leans under acceleration. The strengths are direct lookups, while the lean is a spring
 * whose state is passed in and returned at each step, so the tests run it at 60 Hz until it
 * settles or peaks.
 */
#include <gtest/gtest.h>

#include "src/vehicles/body_lean.h"
#include "src/vehicles/car_jolts.h"
#include "src/vehicles/car_math.h"

namespace game {
namespace {

TEST(CarJolts, StrengthsOfImpactsAndBumps) {
    struct Case {
        double value, hit, bump;
    } const cases[] = {
        {0.2, 0.0, 0.0}, {0.3, 0.0, 0.05}, {1.0, 0.0, 0.7 / 1.3}, {1.5, 0.05, 0.923076923076923},
        {5.75, 0.5, 1.0}, {12.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CarJolts::hit_strength(c.value), c.hit, 1e-9) << c.value;
        // A bump counts from 0.3 and grows as (value - 0.3) / 1.3, so 1.5 gives 1.2 / 1.3 = 0.923.
        // It starts at 0.05 rather than 0 and stops at 1.
        EXPECT_NEAR(CarJolts::bump_strength(c.value), c.bump, 1e-9) << c.value;
    }
}

// The lean after `seconds` of a steady acceleration, from rest.
double settle(double target, double seconds = 5.0) {
    // The default state is the rest position. Five seconds make 300 steps, enough for the swing to
    // die out.
    LeanSpring s;
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) s = BodyLean::spring(s, target, 1.0 / 60);
    return s.angle;
}

TEST(BodyLean, SettlesAtTheStrengthPerG) {
    using car_math::rad_to_deg;
    struct Case {
        const char* what;
        double g;
        bool pitch;
        double degrees;  // positive pitch dips the nose
    } const cases[] = {
        {"braking at 1 g dives 2.8°", -1.0, true, 2.8},
        {"accelerating at 1 g squats 3.36°", 1.0, true, -3.36},
        {"2 g sideways rolls as 1.2 g", 2.0, false, 4.4 * 1.2},
        {"left turn leans right", -0.5, false, -2.2},
    };
    for (const Case& c : cases) {
        // Squat is 1.2 times the dive, 2.8 * 1.2 = 3.36, and the sideways input is cut at 1.2 g.
        const double target = c.pitch ? BodyLean::pitch_target(c.g, 2.8) : BodyLean::roll_target(c.g, 4.4);
        EXPECT_NEAR(rad_to_deg(settle(target)), c.degrees, 1e-3) << c.what;
    }
    // The spring overshoots a little on its way (damping ratio 0.5).
    LeanSpring s;
    double peak = 0;
    for (int i = 0; i < 60; ++i) {
        s = BodyLean::spring(s, 1.0, 1.0 / 60);
        peak = std::max(peak, s.angle);
    }
    // A spring with damping ratio 0.5 peaks about 16% over its target, so the bounds leave room
    // for the error of 60 Hz steps.
    EXPECT_GT(peak, 1.05);
    EXPECT_LT(peak, 1.3);
}

}  // namespace
}  // namespace game
