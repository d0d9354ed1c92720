// The driving camera's formulas: field of view and arm against speed, the heading lag, the
// slide look, the reverse swing, the shake and the mouse look's return.

#include <gtest/gtest.h>

#include <cmath>

#include "src/vehicles/chase_camera.h"
#include "src/vehicles/drive_camera.h"

namespace {

using game::ChaseCamera;
using game::DriveCamera;

// Degrees times DEG give radians, the unit in which the angles go through the formulas below.
constexpr double DEG = ChaseCamera::DEG;

TEST(ChaseCamera, FieldOfViewAndArmFollowSpeed) {
    struct Row {
        double speed, fov, arm;
    };
    // Speeds 36 and 50 share one result, so the widening is complete by 36. The row at -36 matches
    // +36, so reversing widens the view just as much.
    for (const Row r : {Row{0.0, 75.0, 7.5}, Row{36.0, 84.0, 8.7}, Row{50.0, 84.0, 8.7}, Row{-36.0, 84.0, 8.7}}) {
        EXPECT_NEAR(DriveCamera::fov_at(r.speed), r.fov, 1e-9) << r.speed;
        EXPECT_NEAR(DriveCamera::ARM_LENGTH + ChaseCamera::pull_back(r.speed, DriveCamera::FOV_FULL_SPEED), r.arm, 1e-6)
            << r.speed;
    }
}

TEST(ChaseCamera, YawTrailsASharpTurnByAtMostTheLag) {
    double yaw = 0.0;
    const double target = 90.0 * DEG;
    yaw = ChaseCamera::follow(yaw, target, 1.0 / 60.0);
    // A sudden 90° target would leave plain smoothing far behind. After a single 60 Hz step the
    // gap is already cut to MAX_LAG.
    EXPECT_NEAR(target - yaw, ChaseCamera::MAX_LAG, 1e-9);
    for (int i = 0; i < 120; ++i) yaw = ChaseCamera::follow(yaw, target, 1.0 / 60.0);
    EXPECT_NEAR(yaw, target, 1e-3);
    // Across the wrap the short way round.
    EXPECT_NEAR(ChaseCamera::follow(179.0 * DEG, -179.0 * DEG, 10.0), -179.0 * DEG, 1e-6);
}

TEST(ChaseCamera, SlideLookStartsAboveThreeDegrees) {
    // Past the 3° threshold half of the excess is followed: (13 - 3) / 2 = 5, with the sign of the
    // slide kept.
    EXPECT_NEAR(ChaseCamera::slide_look(13.0 * DEG), 5.0 * DEG, 1e-9);
    EXPECT_NEAR(ChaseCamera::slide_look(-13.0 * DEG), -5.0 * DEG, 1e-9);
    EXPECT_EQ(ChaseCamera::slide_look(3.0 * DEG), 0.0);
}

TEST(ChaseCamera, ReverseSwingsAfterBackingAndBack) {
    double turn = 0.0;
    const double dt = 1.0 / 60.0;
    double backing = 0.0;
    int ticks = 0;
    // The cap of 300 ticks ends the loop if the turn stalls, so a failure shows up in the timing
    // check instead of as a hang.
    while (turn < 1.0 && ticks < 300) {
        backing += dt;
        turn = ChaseCamera::reverse_turn(turn, backing, dt);
        ++ticks;
    }
    // 0.7 s of backing, then 0.45 s of swing.
    EXPECT_NEAR(ticks * dt, 0.7 + 0.45, 2.5 * dt);
    ticks = 0;
    while (turn > 0.0 && ticks < 300) {
        // A backing time of zero starts the return at once, so this way takes 0.45 s with no 0.7 s
        // wait before it.
        turn = ChaseCamera::reverse_turn(turn, 0.0, dt);
        ++ticks;
    }
    EXPECT_NEAR(ticks * dt, 0.45, 2.0 * dt);
}

TEST(ChaseCamera, ShakeByKindAndItsOffsets) {
    EXPECT_DOUBLE_EQ(ChaseCamera::shaken(0.0, "choc", 1.0), 1.0);
    EXPECT_DOUBLE_EQ(ChaseCamera::shaken(0.0, "bosse", 1.0), 0.35);
    // A bump of strength 1 is worth 0.35, which must not weaken a shake already at 0.8.
    EXPECT_DOUBLE_EQ(ChaseCamera::shaken(0.8, "bosse", 1.0), 0.8);
    // A quarter of a period puts a sine at its peak, so the offset there shows the amplitude
    // alone. It goes with the square of the shake: 0.5 gives 0.25.
    const double quarter = 1.0 / (4.0 * ChaseCamera::SHAKE_HZ);
    EXPECT_NEAR(ChaseCamera::shake_offset(1.0, quarter).x, ChaseCamera::SHAKE_OFFSET, 1e-9);
    EXPECT_NEAR(ChaseCamera::shake_offset(0.5, quarter).x, ChaseCamera::SHAKE_OFFSET * 0.25, 1e-9);
}

TEST(ChaseCamera, MouseLookHoldsThenReturnsOnceMoving) {
    const double look = 1.0;
    EXPECT_EQ(ChaseCamera::recenter(look, 1.0, 10.0, 0.1), look);   // held
    EXPECT_EQ(ChaseCamera::recenter(look, 5.0, 0.5, 0.1), look);    // standstill
    // Both conditions are met here: 1.6 is a long enough wait and 1.0 is fast enough. The two
    // calls above each fail one of them.
    EXPECT_LT(ChaseCamera::recenter(look, 1.6, 1.0, 0.1), look);
}

}  // namespace
