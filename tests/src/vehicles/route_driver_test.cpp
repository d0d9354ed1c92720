/*
 * Drives a RouteDriver one step at a time with a fake car and reads the result back as strengths
 * of named input actions, since step() presses and releases those actions instead of returning
 * pedal values. Each test places the car, gives it a velocity, calls step() and then checks the
 * pedals, the steering, the waypoint index and whether the route is done. No physics runs, so the
 * car stays where it was put until the test moves it. The action map and its strengths are shared
 * static state, which is why the fixture sets them up and clears them around each test.
 */
#include "src/vehicles/route_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/input/input.h"
#include "engine/scene3d/node3d.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {
namespace {

using engine::input::Input;

// A car the test puts where it wants, moving at the velocity it is given.
class FakeCar : public engine::Node3D, public DrivableCar {
public:
    FakeCar() : engine::Node3D("Voiture") {}
    bool is_occupied() const override { return true; }
    void set_driver(engine::Node3D*) override {}
    glm::vec3 linear_velocity() const override { return velocity; }
    void place_at(glm::dvec3 p, double yaw) override {
        set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(yaw)), glm::vec3(p)});
    }
    // The velocity follows the heading, with yaw 0 along +z and π/2 along +x: put(8, 10, π/2, 1.3)
    // gives about (1.3, 0, 0). Tests that later assign `velocity` alone change the speed without
    // moving the car.
    void put(float x, float z, double yaw, float speed) {
        place_at({x, 0.0, z}, yaw);
        velocity = glm::vec3(std::sin(yaw), 0.0, std::cos(yaw)) * speed;
    }
    glm::vec3 velocity{0.0f};
};

class RouteDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* a : RouteDriver::ACTIONS) Input::map().add_action(a);
        RouteDriver::release();
    }
    void TearDown() override {
        // Release has to come before the actions are erased, while their names are still in the
        // map.
        RouteDriver::release();
        for (const char* a : RouteDriver::ACTIONS) Input::map().erase_action(a);
    }
    static float strength(const char* action) { return Input::action_raw_strength(action); }

    FakeCar car;
};

TEST_F(RouteDriverTest, ADriverWithoutPointsReleasesEverythingAndIsDone) {
    // Pressed beforehand so that the zero below shows a release, not an action nobody touched.
    Input::action_press(RouteDriver::ACCELERATE, 1.0f);
    RouteDriver driver({});
    EXPECT_TRUE(driver.step(car));
    EXPECT_FLOAT_EQ(strength(RouteDriver::ACCELERATE), 0.0f);
}

TEST_F(RouteDriverTest, AReachedWaypointMovesTheIndexOnATickThatChangesNothing) {
    RouteDriver driver({{0, 0, 10}, {0, 0, 30}});
    // 2.5 m short of the first point already counts as reached while another point follows.
    car.put(0.0f, 7.5f, 0.0, 3.0f);
    // A marker value from outside the driver: finding 0.3 unchanged after the step shows that the
    // tick which advances the index writes no pedals.
    Input::action_press(RouteDriver::BRAKE, 0.3f);
    EXPECT_FALSE(driver.step(car));
    EXPECT_EQ(driver.index(), 1);
    EXPECT_FLOAT_EQ(strength(RouteDriver::BRAKE), 0.3f);
    EXPECT_FLOAT_EQ(strength(RouteDriver::ACCELERATE), 0.0f);
    // Next tick it drives toward the second point: aligned and slow, it accelerates.
    EXPECT_FALSE(driver.step(car));
    EXPECT_FLOAT_EQ(strength(RouteDriver::ACCELERATE), 0.6f);
    EXPECT_FLOAT_EQ(strength(RouteDriver::BRAKE), 0.0f);
}

TEST_F(RouteDriverTest, PedalsFollowTheWantedSpeedAndTheHeadingError) {
    struct Case {
        const char* what;
        glm::vec3 target;
        float speed;
        float accelerate, brake, left, right;
    };
    // Cruise 10 m/s, the car at the origin facing +z; its left is +x.
    for (const Case& c : {Case{"aligned, slow", {0, 0, 100}, 5.0f, 0.6f, 0.0f, 0.0f, 0.0f},
                          Case{"aligned, too fast", {0, 0, 100}, 12.0f, 0.0f, 0.5f, 0.0f, 0.0f},
                          Case{"aligned, a little fast", {0, 0, 100}, 11.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                          Case{"straight behind", {0, 0, -100}, 3.0f, 0.6f, 0.0f, 0.0f, 1.0f},
                          Case{"behind, at a third of cruise", {0, 0, -100}, 5.0f, 0.0f, 0.0f, 0.0f, 1.0f},
                          Case{"a little to the left", {10, 0, 100}, 5.0f, 0.6f, 0.0f, 0.199f, 0.0f},
                          Case{"a hair to the right", {-0.5f, 0, 100}, 5.0f, 0.6f, 0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.what);
        // The extra point 100 m further on keeps the target from being the last one, so stopping
        // at the end plays no part in these cases.
        RouteDriver driver({c.target, c.target + glm::vec3(0, 0, 100)}, 10.0);
        car.put(0.0f, 0.0f, 0.0, c.speed);
        EXPECT_FALSE(driver.step(car));
        // Steering is twice the heading error: for (10, 100), 2 × atan2(10, 100) = 0.199. For the
        // hair to the right the same product would be 0.01, yet zero is expected, so tiny errors
        // leave the wheel alone. With the target behind, the wanted speed drops well under cruise:
        // 3 m/s still accelerates, 5 m/s coasts.
        EXPECT_NEAR(strength(RouteDriver::ACCELERATE), c.accelerate, 1e-3);
        EXPECT_NEAR(strength(RouteDriver::BRAKE), c.brake, 1e-3);
        // Straight behind the error is ±π: either full lock will do.
        if (c.right == 0.0f) {
            EXPECT_NEAR(strength(RouteDriver::STEER_LEFT), c.left, 2e-3);
        }
        EXPECT_NEAR(strength(RouteDriver::STEER_LEFT) + strength(RouteDriver::STEER_RIGHT), c.left + c.right, 2e-3);
    }
}

TEST_F(RouteDriverTest, AtTheLastPointTheHandbrakeHoldsUntilTheCarIsStopped) {
    RouteDriver driver({{0, 0, 10}});
    car.put(0.0f, 9.2f, 0.0, 1.0f);
    EXPECT_FALSE(driver.step(car));
    EXPECT_FLOAT_EQ(strength(RouteDriver::HANDBRAKE), 1.0f);
    EXPECT_FALSE(driver.done());
    // Same place, only slower: inside the stop circle the speed alone decides, and 0.2 m/s counts
    // as stopped where 1 m/s did not.
    car.velocity = glm::vec3(0.0f, 0.0f, 0.2f);
    EXPECT_TRUE(driver.step(car));
    EXPECT_TRUE(driver.done());
    EXPECT_FLOAT_EQ(strength(RouteDriver::HANDBRAKE), 0.0f);
    // Stepping a finished driver is allowed and keeps reporting done.
    EXPECT_TRUE(driver.step(car));
}

TEST_F(RouteDriverTest, ACarThatSlidPastTheStopCircleDrivesBackWithoutItsHandbrake) {
    RouteDriver driver({{0, 0, 10}});
    car.put(0.0f, 9.2f, 0.0, 2.0f);
    driver.step(car);
    // The handbrake must really be on here, or the zero after the slide would prove nothing.
    ASSERT_FLOAT_EQ(strength(RouteDriver::HANDBRAKE), 1.0f);
    // Slid on 1.5 m past the point, turned away and at rest.
    car.put(0.0f, 11.5f, 0.0, 0.0f);
    EXPECT_FALSE(driver.step(car));
    EXPECT_FLOAT_EQ(strength(RouteDriver::HANDBRAKE), 0.0f);
    EXPECT_FLOAT_EQ(strength(RouteDriver::ACCELERATE), 0.6f);
}

TEST_F(RouteDriverTest, PursuitAimsAheadAlongThePathThenAtTheEndAndSlows) {
    RouteDriver driver({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, 6.5);
    driver.lookahead = 3.5;
    // On the first segment, 1 m short of the corner: the aim is 2.5 m along the second.
    car.put(0.0f, 9.0f, 0.0, 3.0f);
    driver.step(car);
    // In pursuit the index names the segment the car is on: 0 before the corner, 1 after it.
    EXPECT_EQ(driver.index(), 0);
    // The aim is (2.5, 10) seen from (0, 9), an error of atan2(2.5, 1) = 1.19 rad; doubled that is
    // 2.38, so the steering is capped at 1.
    EXPECT_NEAR(strength(RouteDriver::STEER_LEFT), std::min(1.0, 2.0 * std::atan2(2.5, 1.0)), 1e-3);
    // Past the corner, 2 m from the end: it aims at the end and wants max(1, 0.6 × 2) m/s.
    car.put(8.0f, 10.0f, std::numbers::pi / 2.0, 1.3f);
    driver.step(car);
    EXPECT_EQ(driver.index(), 1);
    EXPECT_FLOAT_EQ(strength(RouteDriver::ACCELERATE), 0.0f);
    // The wanted speed is 1.2 m/s, so 1.3 leaves the accelerator off and 1.1 presses it.
    car.velocity = glm::vec3(1.1f, 0.0f, 0.0f);
    driver.step(car);
    EXPECT_FLOAT_EQ(strength(RouteDriver::ACCELERATE), 0.6f);
}

TEST_F(RouteDriverTest, PursuitSlowsDownAlongThePathLeftBeforeTheEndComesIntoView) {
    RouteDriver driver({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}}, 6.5);
    driver.lookahead = 3.5;
    // 8 m from the end: it wants max(1, 0.6 × 8) = 4.8 m/s and brakes from 6.5 m/s.
    car.put(0.0f, 22.0f, 0.0, 6.5f);
    driver.step(car);
    EXPECT_FLOAT_EQ(strength(RouteDriver::ACCELERATE), 0.0f);
    EXPECT_FLOAT_EQ(strength(RouteDriver::BRAKE), 0.5f);
    // Far from the end the cruise holds.
    RouteDriver fresh({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}}, 6.5);
    fresh.lookahead = 3.5;
    // 28 m are left, and 0.6 × 28 = 16.8 m/s lies above the 6.5 m/s cruise, so the cruise is the
    // limit and 6 m/s is still too slow.
    car.put(0.0f, 2.0f, 0.0, 6.0f);
    fresh.step(car);
    EXPECT_FLOAT_EQ(strength(RouteDriver::ACCELERATE), 0.6f);
}

TEST(RouteDriverParking, TheApproachComesInFromTheAisleSide) {
    // The car comes from -x and the last argument is +z. The first point lies 8 m towards the car
    // and 7.5 m against that direction, the second 2 m against it in line with the spot, so the
    // last stretch is straight.
    const auto pts = RouteDriver::parking_approach({-20, 0, 0}, {0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(pts[0], glm::vec3(-8.0f, 0.0f, -7.5f));
    EXPECT_EQ(pts[1], glm::vec3(0.0f, 0.0f, -2.0f));
    EXPECT_EQ(pts[2], glm::vec3(0.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace game
