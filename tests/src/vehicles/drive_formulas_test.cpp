/*
 * Pins the driving formulas to figures worked out by hand: tyre grip by surface and wetness,
 * steering angle and wheel speed, thrust against resistance, traction and brake limits, and the
 * stability aid. The calls are plain functions of their arguments, with no scene or physics world
 * behind them. Tables hold the cases that differ in input alone, and the car profiles are filled
 * in by the tests themselves, so a change in the game's data does not move these results.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "src/vehicles/car_math.h"
#include "src/vehicles/drive_assist.h"
#include "src/vehicles/drive_grip.h"
#include "src/vehicles/drive_powertrain.h"
#include "src/vehicles/drive_steering.h"

namespace game {
namespace {

using car_math::deg_to_rad;

TEST(DriveGrip, FactorByWetnessAndSurface) {
    GroundGrip table;
    table.dry_by_surface = {{"asphalt", 1.0}, {"sett", 0.8}, {"grass", 0.1}};
    table.wet_by_surface = {{"asphalt", 0.5}};
    // The rain value is the grip left in full rain, so 0.4 is the loss that the wet table then
    // scales per surface.
    table.rain = 0.6;
    struct Case {
        const char* surface;
        double wetness, grip;
    } const cases[] = {
        {"asphalt", 0.15, 1.0},   // up to 0.15 counts as dry
        {"asphalt", 1.0, 0.8},    // "pluie" 0.6, "mouille" 0.5: a fifth lost
        {"sett", 1.0, 0.48},      // missing from "mouille": the whole rain loss
        {"grass", 0.0, 0.2},      // never under 0.2
        {"gravel", 0.0, 1.0},     // missing from "revetements": dry grip 1
        {"asphalt", 0.575, 0.9},  // half wet
    };
    // Wet asphalt loses 0.4 * 0.5 = 0.2. Wet sett keeps 0.8 * 0.6 = 0.48. Wetness 0.575 is halfway
    // from 0.15 to 1, so asphalt loses 0.1 and keeps 0.9.
    for (const Case& c : cases) {
        EXPECT_NEAR(DriveGrip::factor(table, c.surface, c.wetness), c.grip, 1e-9) << c.surface << " " << c.wetness;
    }
    // A table with no entries leaves the grip whole even at full wetness.
    EXPECT_DOUBLE_EQ(DriveGrip::factor(GroundGrip{}, "asphalt", 1.0), 1.0);
}

TEST(DriveGrip, LowSpeedBoostFadesBetweenItsSpeeds) {
    EXPECT_DOUBLE_EQ(DriveGrip::low_speed_boost(0.5, 1.3, 1.0, 4.0), 1.3);
    // 2.5 is halfway between 1 and 4, so half of the extra 0.3 remains.
    EXPECT_NEAR(DriveGrip::low_speed_boost(2.5, 1.3, 1.0, 4.0), 1.15, 1e-12);
    EXPECT_DOUBLE_EQ(DriveGrip::low_speed_boost(5.0, 1.3, 1.0, 4.0), 1.0);
}

TEST(DriveSteering, AngleLimitedByFrontGrip) {
    const double lock = deg_to_rad(35);
    // At 0.5 m/s the grip formula would allow about 89°, so the 35° lock is what limits the
    // wheels.
    EXPECT_DOUBLE_EQ(DriveSteering::max_angle(0.5, 2.6, 1.0, lock, 1.0), lock);
    // At 20 m/s the limit is atan(25.5 / 400), about 3.7°, well inside the lock.
    EXPECT_NEAR(DriveSteering::max_angle(20.0, 2.6, 1.0, lock, 1.0), std::atan(2.6 * 9.81 / 400.0), 1e-12);
    struct Case {
        const char* what;
        double ratio, slip, limit, counter, angle;
    } const cases[] = {
        {"straight", 0, 0, lock, 0, 0},
        {"half lock under the limit", 0.5, 0, lock, 0, 0.5 * lock},
        {"limit binds", 1, 0, 0.1, 0, 0.1},
        {"slide widens the limit past the dead band", 1, deg_to_rad(5), 0.1, 0, 0.1 + deg_to_rad(3)},
        {"counter-steer toward the slide", 0, deg_to_rad(-12), 0.1, 1.0, -deg_to_rad(10)},
        {"clamped to the lock", -1, deg_to_rad(-60), lock, 2.0, -lock},
    };
    // The dead band is 2°: a 5° slide widens the limit by 3°, and a -12° slide with gain 1
    // counter-steers by 10°. In the last row the counter-steer goes far past the lock and is cut
    // to it.
    for (const Case& c : cases) {
        EXPECT_NEAR(DriveSteering::angle(c.ratio, c.slip, c.limit, lock, c.counter), c.angle, 1e-9) << c.what;
    }
}

TEST(DriveSteering, WheelTurnsOutSlowerThanItComesBack) {
    // Out at 1/0.5 per second, back (and across) at 1/0.25.
    EXPECT_NEAR(DriveSteering::follow(0.0, 1.0, 0.1, 0.5, 0.25), 0.2, 1e-12);
    // In 0.1 s the wheel comes back by 0.1 / 0.25 = 0.4, from 0.6 to 0.2.
    EXPECT_NEAR(DriveSteering::follow(0.6, 0.0, 0.1, 0.5, 0.25), 0.2, 1e-12);
    // The quick rate holds for the whole step even though it passes the centre: 0.1 - 0.4 = -0.3.
    EXPECT_NEAR(DriveSteering::follow(0.1, -1.0, 0.1, 0.5, 0.25), -0.3, 1e-12);
    // The step would reach 1.15 on the way to 3, so the result is held at full lock, 1.
    EXPECT_DOUBLE_EQ(DriveSteering::follow(0.95, 3.0, 0.1, 0.5, 0.25), 1.0);
}

TEST(DrivePowertrain, ThrustMeetsResistanceAtTopSpeed) {
    HandlingProfile p;
    p.launch_accel = 4.0;
    p.power_per_kg = 60.0;
    p.top_speed_kmh = 180.0;
    p.rolling = 0.15;
    p.engine_brake = 1.0;
    // Thrust is the smaller of the launch acceleration and power over speed. At 5 m/s 60 / 5 = 12
    // is cut to 4, and at 30 m/s 60 / 30 = 2 applies.
    EXPECT_DOUBLE_EQ(DrivePowertrain::thrust(p, 5.0), 4.0);
    EXPECT_DOUBLE_EQ(DrivePowertrain::thrust(p, 30.0), 2.0);
    // 180 km/h is 50 m/s. Thrust there is 60 / 50 = 1.2, and the resistance has to equal it so
    // that the car stops gaining speed.
    EXPECT_NEAR(DrivePowertrain::thrust(p, 50.0), DrivePowertrain::resistance(p, 50.0), 1e-12);
    // Near standstill the rolling part is left out, and only drag times 0.2 squared remains.
    EXPECT_DOUBLE_EQ(DrivePowertrain::resistance(p, 0.2), DrivePowertrain::drag_coefficient(p) * 0.04);
    EXPECT_DOUBLE_EQ(DrivePowertrain::engine_brake(p, 5.0), 0.5);
    EXPECT_DOUBLE_EQ(DrivePowertrain::engine_brake(p, 1.9), 0.0);
}

TEST(DrivePowertrain, TractionControlAndBrakeRelief) {
    // With the last argument at 0 the wanted 6.0 passes unchanged, although the driven wheels
    // could hold only 9.81 * 0.56 = 5.49. At 1 the wish for 8.0 is cut to that figure, while 3.0
    // is already below it.
    EXPECT_DOUBLE_EQ(DrivePowertrain::traction_limit(6.0, 1.0, 0.56, 0.0), 6.0);
    EXPECT_NEAR(DrivePowertrain::traction_limit(8.0, 1.0, 0.56, 1.0), 9.81 * 0.56, 1e-12);
    EXPECT_DOUBLE_EQ(DrivePowertrain::traction_limit(3.0, 1.0, 0.56, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(DrivePowertrain::driven_share(DrivenWheels::all), 1.0);
    EXPECT_DOUBLE_EQ(DrivePowertrain::driven_share(DrivenWheels::rear), 0.52);
    HandlingProfile p;
    p.brake_decel = 9.0;
    EXPECT_DOUBLE_EQ(DrivePowertrain::braking(p, 1.0, 0.0, 0.5), 9.0);
    // With -1 as third argument the relief of 0.5 halves the braking, 9 to 4.5. The next check
    // shows that a second argument of 2 does not lift it above brake_decel.
    EXPECT_DOUBLE_EQ(DrivePowertrain::braking(p, 1.0, -1.0, 0.5), 4.5);
    EXPECT_DOUBLE_EQ(DrivePowertrain::braking(p, 2.0, 0.0, 0.0), 9.0);
}

TEST(DriveAssist, WeightsAndYawTarget) {
    EXPECT_DOUBLE_EQ(DriveAssist::weight(deg_to_rad(2), 20), 0.0);
    EXPECT_DOUBLE_EQ(DriveAssist::weight(deg_to_rad(12), 20), 1.0);
    // The 12° that gave full weight at speed 20 counts for nothing at speed 3.
    EXPECT_DOUBLE_EQ(DriveAssist::weight(deg_to_rad(12), 3), 0.0);
    EXPECT_DOUBLE_EQ(DriveAssist::oversteer(0.5, 0.1), 0.0);    // spins with its slide
    EXPECT_DOUBLE_EQ(DriveAssist::oversteer(-0.5, 0.1), 1.0);   // against it
    EXPECT_NEAR(DriveAssist::wanted_yaw_rate(0.1, 10, 2.5, 1.0), 10 * std::tan(0.1) / 2.5, 1e-12);
    // Steering geometry alone would ask for 30 * tan(0.5) / 2.5, about 6.6 rad/s. Grip allows 9.81
    // / 30 = 0.33, so that is the target.
    EXPECT_NEAR(DriveAssist::wanted_yaw_rate(0.5, 30, 2.5, 1.0), 9.81 / 30, 1e-12);
    // Gain 0 (a mode with "stabilite" 0) never corrects.
    EXPECT_DOUBLE_EQ(DriveAssist::yaw_correction(0.7, 0.1, 0.0, 1.0 / 60), 0.7);
}

}  // namespace
}  // namespace game
