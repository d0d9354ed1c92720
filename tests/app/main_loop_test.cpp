/*
 * Drops one ball through a main loop without a platform and compares its height over thirty-frame
 * runs: paused, at full speed, then at half speed.
 */
#include <gtest/gtest.h>

#include "engine/app/main_loop.h"
#include "engine/physics/physics_world.h"

using namespace engine;

TEST(MainLoop, PhysicsStandsStillWhileThePauseHolds) {
    MainLoop loop({.platform = false});
    physics::BodySettings ball;
    ball.kind = physics::BodyKind::rigid;
    ball.shapes.push_back({physics::Shape::sphere(0.5f), {}, "ball", false});
    ball.pose.position = {0, 100, 0};
    // Sleep could also hold the ball still and hide what the pause does.
    ball.can_sleep = false;
    const physics::BodyHandle h = loop.physics().create_body(ball);
    loop.tree().set_pause(true);
    for (int i = 0; i < 30; ++i) loop.frame(1.0 / 60);
    EXPECT_FLOAT_EQ(loop.physics().pose(h).position.y, 100.0f);
    loop.tree().set_pause(false);
    for (int i = 0; i < 30; ++i) loop.frame(1.0 / 60);
    const float fallen = 100.0f - loop.physics().pose(h).position.y;
    EXPECT_GT(fallen, 1.0f);
    // At half speed the same half second of frames moves it by about a quarter as far.
    loop.tree().set_time_scale(0.5);
    const float y0 = loop.physics().pose(h).position.y;
    for (int i = 0; i < 30; ++i) loop.frame(1.0 / 60);
    const float slow = y0 - loop.physics().pose(h).position.y;
    // The ball is already falling here: going from 0.5 s to 0.75 s of its fall covers (0.5625 -
    // 0.25) / 0.25 = 1.25 times the first drop, under the bound of 2.
    EXPECT_LT(slow, fallen * 2.0f) << "a full-speed half second after the first would fall about three times as far";
}
