// The player and a drivable car in a small world: the interact key's dispatch, the instant
// entry and exit, the driving camera's rig and the prompt's driving rows.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input.h"
#include "engine/scene3d/spring_arm3d.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/player_interaction.h"
#include "src/vehicles/drive_camera.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/player/player_fixture.h"

namespace {

using engine::input::Input;
using engine::input::InputEvent;
using game::Player;
using game::VehicleBase;
using test_support::PlayerWorld;

constexpr float PI = 3.14159265f;

class CarWorld : public PlayerWorld {
public:
    CarWorld() {
        for (const char* a : {"interact", "vehicle_exit", "accelerate", "brake", "steer_left", "steer_right", "handbrake"}) {
            Input::map().add_action(a);
        }
    }

    // A city car standing on the floor at `xz`, facing +z, settled.
    VehicleBase& car_at(glm::vec2 xz) {
        auto made = game::VehicleFactory::create("citadine");
        made->set_transform({glm::mat3(1.0f), {xz.x, 0.6f, xz.y}});
        car_ = made.get();
        tree().root()->add_child(std::move(made));
        ticks(60);
        return *car_;
    }

    void press(const char* action) {
        player().handle_input(InputEvent::action_event(action, true, 1.0f));
        player().handle_input(InputEvent::action_event(action, false, 0.0f));
    }

    [[nodiscard]] float arm_length() const { return player().spring_arm()->settings().length; }

private:
    VehicleBase* car_ = nullptr;
};

TEST(PlayerVehicle, EnteringTakesTheSeatAndTheChaseCamera) {
    CarWorld w;
    Player& p = w.spawn();
    VehicleBase& car = w.car_at({2.0f, 0.0f});
    p.enter_vehicle(car);
    EXPECT_TRUE(p.is_driving());
    EXPECT_EQ(car.driver(), &p);
    EXPECT_NE(p.find_child(game::DriveCamera::NODE_NAME), nullptr);
    EXPECT_FLOAT_EQ(w.arm_length(), game::DriveCamera::ARM_LENGTH);
    w.ticks(2);
    // Seated: the car's place 1 m up, facing its way (the body looks along -z).
    EXPECT_NEAR(p.global_position().x, car.global_position().x, 1e-3f);
    EXPECT_NEAR(p.global_position().y, car.global_position().y + 1.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(p.forward(), glm::normalize(car.global_transform().basis[2])), 1.0f, 1e-3f);
}

TEST(PlayerVehicle, LeavingStandsBesideUprightAndGivesTheRigBack) {
    CarWorld w;
    Player& p = w.spawn();
    VehicleBase& car = w.car_at({0.0f, 3.0f});
    p.enter_vehicle(car);
    w.ticks(5);
    const double yaw = p.world_yaw();
    p.exit_vehicle();
    EXPECT_FALSE(p.is_driving());
    EXPECT_EQ(car.driver(), nullptr);
    EXPECT_EQ(p.get_current_state(), "Fall");
    EXPECT_EQ(p.collision_wait(), Player::COLLISION_WAIT);
    EXPECT_NEAR(std::remainder(p.world_yaw() - yaw, 2.0 * PI), 0.0, 1e-4);
    EXPECT_NEAR(glm::normalize(p.global_transform().basis[1]).y, 1.0f, 1e-5f);
    // Out by the driver's side (+x), on the floor 0.05 m up, clear of the body.
    EXPECT_GT(p.global_position().x, 0.9f);
    EXPECT_NEAR(p.global_position().y, Player::EXIT_LIFT, 0.03f);
    EXPECT_FLOAT_EQ(w.arm_length(), Player::ARM_LENGTH);
    w.ticks(1);
    EXPECT_EQ(p.find_child(game::DriveCamera::NODE_NAME), nullptr);
}

// Stepped out, the player has the car at his back or his side: for a while the camera arm passes
// through it rather than end against its flank, then collides with it again; back at the wheel
// the chase camera has the arm to itself at once.
TEST(PlayerVehicle, TheCarJustLeftStaysOutOfTheCameraArmForAWhile) {
    CarWorld w;
    Player& p = w.spawn();
    VehicleBase& car = w.car_at({0.0f, 3.0f});
    const engine::SpringArm3D& arm = *p.spring_arm();
    p.enter_vehicle(car);
    w.ticks(5);
    p.exit_vehicle();
    w.ticks(1);
    EXPECT_EQ(arm.excluded_count(), 2) << "the player's own body and the car";
    w.ticks(static_cast<int>(5.5 * 60));
    EXPECT_EQ(arm.excluded_count(), 2);
    w.ticks(static_cast<int>(0.6 * 60));
    EXPECT_EQ(arm.excluded_count(), 1) << "after 6 s the car stops the arm again";

    p.enter_vehicle(car);
    w.ticks(5);
    p.exit_vehicle();
    w.ticks(1);
    ASSERT_EQ(arm.excluded_count(), 2);
    p.enter_vehicle(car);
    w.ticks(2);
    EXPECT_EQ(arm.excluded_count(), 1) << "at the wheel again";
}

TEST(PlayerVehicle, InteractTakesTheNearestFreeCarWithinReach) {
    struct Row {
        float distance;  // m from the player to the car's origin
        bool enters;
    };
    for (const Row r : {Row{2.9f, true}, Row{3.05f, false}}) {
        CarWorld w;
        Player& p = w.spawn();
        VehicleBase& car = w.car_at({r.distance, 0.0f});
        // The car's origin stands higher than the feet: put the player level with it.
        p.set_global_position({0.0f, car.global_position().y, 0.0f});
        w.press("interact");
        // The animated way in: the walk to the door, the door, the seat.
        for (int i = 0; i < 300 && !p.is_driving(); ++i) w.ticks(1);
        EXPECT_EQ(p.is_driving(), r.enters) << r.distance;
    }
}

TEST(PlayerVehicle, VehicleExitActsOnlyWhileDriving) {
    CarWorld w;
    Player& p = w.spawn();
    VehicleBase& car = w.car_at({2.0f, 0.0f});
    p.set_global_position({0.0f, car.global_position().y, 0.0f});
    w.press("vehicle_exit");
    EXPECT_FALSE(p.is_driving());
    w.press("interact");
    for (int i = 0; i < 300 && !p.is_driving(); ++i) w.ticks(1);
    ASSERT_TRUE(p.is_driving());
    w.ticks(2);
    w.press("vehicle_exit");
    EXPECT_FALSE(p.is_driving());
}

TEST(PlayerVehicle, AFlippedCarWithinReachIsRightedNotEntered) {
    CarWorld w;
    Player& p = w.spawn();
    VehicleBase& car = w.car_at({0.0f, 2.5f});
    // On its roof, held still.
    car.set_global_transform({glm::mat3(glm::vec3(-1, 0, 0), glm::vec3(0, -1, 0), glm::vec3(0, 0, 1)), {0.0f, 1.5f, 2.5f}});
    car.world()->set_frozen(car.body(), true);
    w.ticks(2);
    ASSERT_TRUE(car.is_flipped());
    p.set_global_position({0.0f, 0.05f, 0.0f});
    EXPECT_EQ(p.theft()->current_hint(), game::CarTheft::HINT_RIGHT);
    EXPECT_EQ(p.theft()->current_action(), "redresser");
    car.world()->set_frozen(car.body(), false);
    w.press("interact");
    EXPECT_FALSE(p.is_driving());
    w.ticks(3);
    EXPECT_FALSE(car.is_flipped());
}

TEST(PlayerVehicle, AtTheWheelOfACarThatCanBeRightedThePromptIsTheFlipKey) {
    CarWorld w;
    Player& p = w.spawn();
    VehicleBase& car = w.car_at({0.0f, 3.0f});
    p.enter_vehicle(car);
    EXPECT_EQ(p.theft()->current_hint(), "");
    car.set_global_transform({glm::mat3(glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1)), {0.0f, 1.0f, 3.0f}});
    car.world()->set_frozen(car.body(), true);
    w.ticks(70);  // a second and more at rest on its side
    ASSERT_TRUE(car.can_right());
    EXPECT_EQ(p.theft()->current_hint(), game::CarTheft::HINT_FLIP);
    EXPECT_EQ(p.theft()->current_action(), "retourner");
}

TEST(PlayerVehicle, PromptKeepsItsLetterWithoutSettings) {
    EXPECT_EQ(game::CarTheft::with_key(game::CarTheft::HINT_FLIP), game::CarTheft::HINT_FLIP);
    EXPECT_EQ(game::CarTheft::with_key("pas une invite"), "pas une invite");
}

}  // namespace
