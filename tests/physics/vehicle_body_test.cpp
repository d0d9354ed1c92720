/*
 * Simulates a four-wheeled car on flat ground and checks how it drives, brakes, steers, filters
 * collisions, sleeps and reports contacts. A new physics world with its ground is built for each
 * test, which then adds its own car and any obstacle. Engine, brake and steering values are set
 * first and move the car only as the world is stepped, so checks on motion come after a run of
 * steps. The car first gets a short run to settle on its suspension.
 */
#include "engine/physics/vehicle_body.h"

#include <cmath>

#include <gtest/gtest.h>

namespace engine::physics {
namespace {

constexpr float DT = PhysicsWorld::TICK;
constexpr LayerMask WORLD = layer_bit(1);
constexpr LayerMask VEHICLES = layer_bit(2);
constexpr LayerMask PEDESTRIANS = layer_bit(3);
constexpr float MASS = 1200.0f;
constexpr float WHEEL_RADIUS = 0.33f;

// A family car: body box from 0.52 m up, centre of mass set by hand, four wheels.
VehicleSettings car_at(glm::vec3 position) {
    VehicleSettings car;
    car.body.pose.position = position;
    car.body.mass = MASS;
    car.body.layer = VEHICLES;
    car.body.mask = WORLD;
    car.body.custom_center_of_mass = true;
    // Below the box's own centre at 1.02 and even its underside at 0.52, so braking and cornering
    // tip the car less.
    car.body.center_of_mass = {0, 0.4f, 0};
    car.body.max_contacts_reported = 4;
    car.body.shapes.push_back(ShapePart{Shape::box({0.85f, 0.5f, 2.05f}), Pose{{0, 1.02f, 0}, {}}, "caisse", false});
    const char* names[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    for (int i = 0; i < 4; ++i) {
        WheelSettings wheel;
        wheel.name = names[i];
        // Even indices sit on the +x side and the first two in front: 0 is front left, 1 front
        // right, 2 rear left, 3 rear right. The tests address wheels by these indices.
        wheel.connection_point = {i % 2 == 0 ? 0.8f : -0.8f, 0.45f, i < 2 ? 1.3f : -1.3f};
        wheel.radius = WHEEL_RADIUS;
        wheel.max_suspension_force = 6000.0f * MASS / 1200.0f;
        wheel.steers = i < 2;
        wheel.drives = i >= 2;
        car.wheels.push_back(wheel);
    }
    return car;
}

class VehicleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        BodySettings ground;
        // Half a metre down with a half-height of 0.5 puts the top face at y = 0, the height
        // expected of the wheel contact points.
        ground.pose.position = {0, -0.5f, 0};
        ground.shapes.push_back(ShapePart{Shape::box({200, 0.5f, 200}), {}, "", false});
        ground_body_ = world_.create_body(ground);
    }

    void run(float seconds) {
        // Adding 0.5 rounds to the nearest step count, so a quotient just under a whole number
        // does not lose a step.
        for (int i = 0; i < static_cast<int>(seconds / DT + 0.5f); ++i) world_.step(DT);
    }

    // The engine force is per driven wheel, while the brake goes to all four. Both values stay in
    // force until the next call, so passing zero is how a test releases one.
    void drive(VehicleBody& car, float engine, float brake) {
        for (int w = 0; w < car.wheel_count(); ++w) {
            car.set_engine_force(w, car.wheel_settings(w).drives ? engine : 0.0f);
            car.set_brake(w, brake);
        }
    }

    // Cars are locals of the test body, so they are destroyed before this world they refer to.
    PhysicsWorld world_;
    BodyHandle ground_body_;
};

TEST_F(VehicleFixture, EngineForceReachesTenKmhAndTheBrakesStopTheCar) {
    VehicleBody car(world_, car_at({0, 0.05f, 0}));
    ASSERT_EQ(car.wheel_count(), 4);
    run(1.0f);   // settle on the suspension
    for (int w = 0; w < 4; ++w) {
        const WheelState wheel = car.wheel_state(w);
        EXPECT_TRUE(wheel.in_contact);
        EXPECT_EQ(wheel.contact_body, ground_body_);
        EXPECT_NEAR(wheel.contact_normal.y, 1.0f, 1e-3f);
        EXPECT_NEAR(wheel.contact_point.y, 0.0f, 1e-3f);
    }

    // Asking where the wheels stand (to draw them) leaves them on the ground.
    for (int w = 0; w < 4; ++w) {
        (void)car.wheel_pose(w);
        EXPECT_TRUE(car.wheel_state(w).in_contact);
    }

    drive(car, 1500.0f, 0.0f);   // 3000 N on the rear axle: 2.5 m/s²
    float seconds = 0.0f;
    // At 2.5 m/s², 10 km/h (2.78 m/s) takes about 1.1 s; the 3 s cap keeps a car that never gets
    // there from looping forever.
    while (car.forward_speed() < 10.0f / 3.6f && seconds < 3.0f) {
        world_.step(DT);
        seconds += DT;
    }
    EXPECT_LT(seconds, 2.0f);
    EXPECT_GE(car.forward_speed(), 10.0f / 3.6f);
    const Pose pose = world_.pose(car.handle());
    EXPECT_GT(pose.position.z, 1.0f);                 // forward is +z
    EXPECT_NEAR(pose.position.x, 0.0f, 0.05f);        // and straight
    const WheelState rear = car.wheel_state(2);
    // Rolling without slip, 2.78 m/s over a 0.33 m radius gives about 8.4 rad/s.
    EXPECT_NEAR(rear.rotation_speed, car.forward_speed() / WHEEL_RADIUS, 0.5f);
    EXPECT_GT(rear.skid, 0.9f);

    // The brake value is an impulse per step, hence the DT factor: 9600 N in all, which stops the
    // car from 2.78 m/s in about 0.35 s.
    drive(car, 0.0f, 8.0f * MASS * DT / 4.0f);   // 8 m/s² spread over four wheels
    run(1.5f);
    EXPECT_NEAR(car.forward_speed(), 0.0f, 0.05f);
    const float stopped_at = world_.pose(car.handle()).position.z;
    run(1.0f);
    EXPECT_NEAR(world_.pose(car.handle()).position.z, stopped_at, 0.01f);
}

TEST_F(VehicleFixture, SteeringTurnsTowardTheCarsLeft) {
    VehicleBody car(world_, car_at({0, 0.05f, 0}));
    run(0.5f);
    drive(car, 1000.0f, 0.0f);
    car.set_steering(0, 0.3f);
    car.set_steering(1, 0.3f);
    EXPECT_FLOAT_EQ(car.steering(0), 0.3f);
    run(3.0f);
    const Pose pose = world_.pose(car.handle());
    EXPECT_GT(pose.position.x, 1.0f);   // +x is the car's left
    const glm::vec3 heading = pose.rotation * glm::vec3(0, 0, 1);
    // For a level car this is the sine of the yaw, so 0.3 means a turn of at least 17 degrees.
    EXPECT_GT(heading.x, 0.3f);
}

TEST_F(VehicleFixture, WheelsSeeOnlyWhatTheCarsMaskHolds) {
    // A slab on the pedestrians' layer under the car: the wheels pass through it until the
    // mask names that layer (Bullet's own wheel rays would see collision group 1 only).
    BodySettings slab;
    // The slab spans y = 0 to 0.2, which is the rise expected once the wheels stand on it.
    slab.pose.position = {0, 0.1f, 0};
    slab.layer = PEDESTRIANS;
    slab.shapes.push_back(ShapePart{Shape::box({3, 0.1f, 4}), {}, "", false});
    const BodyHandle slab_body = world_.create_body(slab);
    VehicleBody car(world_, car_at({0, 0.05f, 0}));
    run(1.5f);
    const float on_ground = world_.pose(car.handle()).position.y;
    EXPECT_EQ(car.wheel_state(0).contact_body, ground_body_);

    world_.set_mask(car.handle(), WORLD | PEDESTRIANS);
    // 0.2 above the first spawn height, giving the same clearance over the slab as the car had
    // over the ground.
    world_.set_pose(car.handle(), Pose{{0, 0.25f, 0}, {}});
    run(1.5f);
    EXPECT_NEAR(world_.pose(car.handle()).position.y - on_ground, 0.2f, 0.02f);
    EXPECT_EQ(car.wheel_state(0).contact_body, slab_body);

    // The mask still names the slab's layer, so only the exception can let the wheels through to
    // the ground.
    world_.add_collision_exception(car.handle(), slab_body);
    run(1.0f);
    EXPECT_EQ(car.wheel_state(0).contact_body, ground_body_);
}

TEST_F(VehicleFixture, SleepingCarStaysPutAndWakesCalmly) {
    VehicleBody car(world_, car_at({0, 0.05f, 0}));
    run(1.0f);
    const Pose rest = world_.pose(car.handle());
    world_.set_linear_velocity(car.handle(), {0, 0, 0});
    world_.set_sleeping(car.handle(), true);
    run(2.0f);
    EXPECT_TRUE(world_.is_sleeping(car.handle()));
    EXPECT_NEAR(world_.pose(car.handle()).position.y, rest.position.y, 1e-4f);

    world_.set_sleeping(car.handle(), false);
    world_.step(DT);
    // Suspension force piled up during the sleep would show here as a jump in speed on the first
    // step awake.
    EXPECT_LT(glm::length(world_.linear_velocity(car.handle())), 0.5f);

    world_.set_sleeping(car.handle(), true);
    drive(car, 1500.0f, 0.0f);   // pushing wakes it
    EXPECT_FALSE(world_.is_sleeping(car.handle()));
    run(1.0f);
    EXPECT_GT(car.forward_speed(), 1.0f);
}

TEST_F(VehicleFixture, CarBodyReportsWhatItTouches) {
    BodySettings wall;
    // The near face is at z = 5.5 and the car's nose at 2.05, so 3.45 m at 2.5 m/s² takes about
    // 1.7 s.
    wall.pose.position = {0, 1, 6};
    wall.shapes.push_back(ShapePart{Shape::box({5, 1, 0.5f}), {}, "", false});
    const BodyHandle wall_body = world_.create_body(wall);
    VehicleBody car(world_, car_at({0, 0.05f, 0}));
    run(0.5f);
    EXPECT_TRUE(world_.contacts(car.handle()).empty());   // wheels are rays, not contacts
    drive(car, 1500.0f, 0.0f);
    bool touched = false;
    // Contacts are read after every step and the loop ends at the first touch, so a rebound cannot
    // hide it.
    for (int i = 0; i < 180 && !touched; ++i) {
        world_.step(DT);
        for (const Contact& contact : world_.contacts(car.handle())) touched = touched || contact.other == wall_body;
    }
    EXPECT_TRUE(touched);
    EXPECT_LE(world_.contacts(car.handle()).size(), 4u);
}

}  // namespace
}  // namespace engine::physics
