/*
 * Checks the arithmetic behind the speed dial one static function at a time, with no scene, canvas
 * or car. The later tests walk tables of cases placed on both sides of a threshold, so a changed
 * constant shows up as a failing row that prints its input.
 */
#include "src/ui/speedometer_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

namespace game {
namespace {

// The tables give angles in degrees, while the functions return radians.
constexpr double DEG = std::numbers::pi / 180.0;

TEST(SpeedometerMath, TheSignFollowsTheCarsForwardAxisWhicheverWayItFaces) {
    // A car turned a quarter to the right: its forward axis is world +x.
    const glm::mat3 east(glm::rotate(glm::mat4(1.0f), std::numbers::pi_v<float> / 2, glm::vec3(0, 1, 0)));
    // Forward is the basis' +z axis: 10 m/s along it is 10 * 3.6 = 36 km/h.
    EXPECT_NEAR(SpeedometerMath::signed_kmh({0, 0, 10}, glm::mat3(1.0f)), 36.0, 1e-4);
    EXPECT_NEAR(SpeedometerMath::signed_kmh({0, 0, -10}, glm::mat3(1.0f)), -36.0, 1e-4);
    EXPECT_NEAR(SpeedometerMath::signed_kmh({10, 0, 0}, east), 36.0, 1e-4);
    // The magnitude is the whole speed, not its part along the axis: {-3, 0, 4} is 5 m/s, so 18
    // km/h. The forward axis, here +x, only decides the sign.
    EXPECT_NEAR(SpeedometerMath::signed_kmh({-3, 0, 4}, east), -18.0, 1e-4);
}

TEST(SpeedometerMath, TheShownSpeedEasesTowardsTheCarsAndSnapsToZeroWhenStopped) {
    const double step = 1.0 / 60.0;
    // What is left of the gap shrinks by exp(-7 * dt), so a frame of 1/60 s covers about 11 % of
    // it.
    EXPECT_NEAR(SpeedometerMath::smooth(0.0, 100.0, step), 100.0 * (1.0 - std::exp(-7.0 * step)), 1e-9);
    EXPECT_NEAR(SpeedometerMath::smooth(-20.0, -20.0, step), -20.0, 1e-9);
    // Both under 0.6 km/h: stopped. Only one of them is not enough.
    EXPECT_EQ(SpeedometerMath::smooth(0.5, 0.3, step), 0.0);
    EXPECT_EQ(SpeedometerMath::smooth(-0.59, 0.0, step), 0.0);
    EXPECT_GT(SpeedometerMath::smooth(5.0, 0.0, step), 0.6);
    // The shown value starts under 0.6 but the car's speed does not, so nothing snaps: one second
    // eases it to about 0.649.
    EXPECT_GT(SpeedometerMath::smooth(0.0, 0.65, 1.0), 0.6);
    // A long wait reaches the car's speed.
    EXPECT_NEAR(SpeedometerMath::smooth(0.0, 50.0, 5.0), 50.0, 1e-9);
}

TEST(SpeedometerMath, FiguresRoundTheMagnitudeAndTheNeedleStopsAtTheEndOfTheScale) {
    struct Case {
        double shown;
        int digits;
        double needle_deg;
    };
    // The needle stands at 150 degrees plus 1.2 per km/h of the unrounded magnitude: -89.6 reads
    // 90, yet the angle is 150 + 107.52 = 257.52. Past 200 the needle stays at 390 while the
    // digits go on.
    for (const Case& c : {Case{0.0, 0, 150}, Case{0.5, 1, 150.6}, Case{-0.5, 1, 150.6}, Case{2.49, 2, 152.988},
                          Case{-89.6, 90, 257.52}, Case{100.0, 100, 270}, Case{200.0, 200, 390},
                          Case{250.4, 250, 390}}) {
        EXPECT_EQ(SpeedometerMath::display_kmh(c.shown), c.digits) << c.shown;
        EXPECT_NEAR(SpeedometerMath::needle_angle(c.shown), c.needle_deg * DEG, 1e-9) << c.shown;
    }
    // The scale itself is not clamped: ticks beyond it would lie past the lower right.
    EXPECT_NEAR(SpeedometerMath::scale_angle(250.0), 450.0 * DEG, 1e-9);
    EXPECT_NEAR(SpeedometerMath::scale_angle(50.0), 210.0 * DEG, 1e-9);
}

TEST(SpeedometerMath, TheGearReadsReverseNeutralOrItsNumber) {
    struct Case {
        int gear;
        double kmh;
        double throttle;
        bool reverse;
        const char* label;
    };
    // Gears count from 0, so 4 reads "5". "N" needs both a near-zero speed and a released pedal:
    // 0.6 km/h or a throttle of 0.02 already shows the gear. Without the reverse flag "R" waits
    // for -1.0 km/h; with it, "R" wins even at 80 forwards.
    for (const Case& c : {Case{2, 0.5, 0.0, false, "N"}, Case{2, -0.59, 0.01, false, "N"},
                          Case{0, 0.5, 0.02, false, "1"}, Case{0, 0.6, 0.0, false, "1"},
                          Case{0, -0.9, 0.0, false, "1"}, Case{0, -1.0, 0.0, false, "R"},
                          Case{0, -30.0, 0.5, false, "R"}, Case{0, 0.0, 0.0, true, "R"},
                          Case{3, 80.0, 0.4, true, "R"}, Case{4, 95.0, 0.0, false, "5"}}) {
        EXPECT_EQ(SpeedometerMath::gear_label(c.gear, c.kmh, c.throttle, c.reverse), c.label)
            << c.gear << " " << c.kmh << " " << c.throttle << " " << c.reverse;
    }
}

TEST(SpeedometerMath, RevSegmentsAndTheLimitSignsHysteresis) {
    // One segment stands for 250 rpm, rounded to the nearest: 120 / 250 = 0.48 lights none, 130 /
    // 250 = 0.52 lights one. The count stays within 0 and 28.
    for (const auto& [rpm, lit] : {std::pair{-100.0, 0}, {0.0, 0}, {120.0, 0}, {130.0, 1}, {3500.0, 14},
                                   {5500.0, 22}, {7000.0, 28}, {9000.0, 28}}) {
        EXPECT_EQ(SpeedometerMath::tach_segments(rpm), lit) << rpm;
    }
    EXPECT_EQ(SpeedometerMath::tach_red_from(), 22);
    struct Case {
        double kmh;
        bool was_on;
        bool on;
    };
    // Between 48 and 52 km/h the previous answer holds, so a speed hovering around 50 does not
    // make the sign flicker. It turns on strictly above 52 and off at 48 itself, by magnitude.
    for (const Case& c : {Case{52.0, false, false}, Case{52.1, false, true}, Case{50.0, false, false},
                          Case{50.0, true, true}, Case{48.1, true, true}, Case{48.0, true, false},
                          Case{-52.1, false, true}, Case{-48.0, true, false}, Case{130.0, true, true}}) {
        EXPECT_EQ(SpeedometerMath::over_limit(c.kmh, c.was_on), c.on) << c.kmh << " " << c.was_on;
    }
}

TEST(SpeedometerMath, TheDialTakesAQuarterOfTheSmallerSideAndNeverLessThan110Px) {
    struct Case {
        glm::dvec2 screen;
        engine::ui::Rect rect;
    };
    // The right and bottom margins are 3 % of the smaller side: at 800x600 that is 18, so x = 800
    // - 18 - 150 = 632.
    for (const Case& c : {Case{{320, 240}, {202.8f, 122.8f, 110, 110}}, Case{{1920, 1080}, {1617.6f, 777.6f, 270, 270}},
                          Case{{1080, 1920}, {777.6f, 1617.6f, 270, 270}}, Case{{800, 600}, {632, 432, 150, 150}}}) {
        EXPECT_NEAR(SpeedometerMath::diameter_px(c.screen), c.rect.width, 1e-4);
        const engine::ui::Rect r = SpeedometerMath::dial_rect(c.screen);
        EXPECT_NEAR(r.x, c.rect.x, 1e-3) << c.screen.x;
        EXPECT_NEAR(r.y, c.rect.y, 1e-3) << c.screen.x;
        EXPECT_NEAR(r.width, c.rect.width, 1e-3);
        EXPECT_NEAR(r.height, c.rect.height, 1e-3);
    }
}

}  // namespace
}  // namespace game
