// The handling model on a real car of the demo data, driven on flat ground through the driving
// actions: the grip it takes from the clock's wetness and the ground, engine braking off the
// throttle, and the steering angle the front tyres allow at speed.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/vehicle_body.h"
#include "src/player/contracts/player_character.h"
#include "src/services/project_actions.h"
#include "src/systems/contracts/world_clock.h"
#include "src/vehicles/car_handling.h"
#include "src/vehicles/car_math.h"
#include "src/vehicles/car_presets.h"
#include "src/vehicles/car_visual.h"
#include "src/vehicles/drive_powertrain.h"
#include "src/vehicles/drive_tuning.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/vehicles/flat_ground.h"
#include "tests/support/still_clock.h"

namespace game {
namespace {

using engine::input::Input;

// A clock that only tells how wet the streets are.
class WetClock : public test_support::StillClock {
public:
    WetClock() : StillClock("rain") {}
    double wetness() const override { return wet; }
    void set_wetness(double w) override { wet = w; }
    double wet = 0.0;
};

class HandlingTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_up_flat_ground(tree_, world_);
        CarHandling::set_wet_override(-1.0);
        Input::clear();
        ProjectActions::declare();
        driver_ = tree_.root()->emplace_child<engine::Node3D>("Joueur");
        driver_->add_to_group(PlayerCharacter::GROUP);
        car_ = tree_.root()->add(VehicleFactory::create("citadine"));
        car_->set_transform({glm::mat3(1.0f), {0, 0.5f, 0}});
        run(0.5);
        car_->set_driver(driver_);
        run(0.2);
    }
    void TearDown() override {
        Input::clear();
        tear_down_flat_ground(tree_);
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) tree_.iteration(1.0 / 60.0);
    }
    // The car rolling straight ahead at `speed` m/s.
    void launch(float speed) { world_.set_linear_velocity(car_->body(), {0.0f, 0.0f, speed}); }
    [[nodiscard]] CarHandling& handling() const { return *car_->handling(); }
    [[nodiscard]] float front_friction() const {
        const engine::physics::VehicleBody& v = *car_->vehicle();
        for (int i = 0; i < v.wheel_count(); ++i) {
            if (v.wheel_settings(i).steers) return v.wheel_settings(i).friction_slip;
        }
        return 0.0f;
    }
    [[nodiscard]] float front_steering() const {
        const engine::physics::VehicleBody& v = *car_->vehicle();
        for (int i = 0; i < v.wheel_count(); ++i) {
            if (v.wheel_settings(i).steers) return v.steering(i);
        }
        return 0.0f;
    }

    engine::physics::PhysicsWorld world_;
    engine::SceneTree tree_;
    engine::Node3D* driver_ = nullptr;
    VehicleBase* car_ = nullptr;
};

// Standing still on asphalt: the front tyres' friction is the profile's grip, the rain's loss
// and the manoeuvring boost, as the clock's wetness changes.
TEST_F(HandlingTest, TheClocksWetnessTakesTheGripTheTableSays) {
    ASSERT_NE(car_->handling(), nullptr);
    const HandlingProfile& p = handling().profile();
    const GroundGrip& table = DriveTuning::ground_grip();
    ASSERT_LT(table.rain, 1.0) << "the demo data's streets lose no grip in rain";
    const double soaked = 1.0 - (1.0 - table.rain) * table.wet_share("asphalt");
    EXPECT_DOUBLE_EQ(handling().grip(), table.dry("asphalt"));  // no clock: dry
    auto* clock = tree_.root()->emplace_child<WetClock>();
    struct Row {
        double wetness, grip;
    } const rows[] = {
        {1.0, soaked},
        {0.15, 1.0},                         // up to 0.15 counts as dry
        {0.575, 1.0 - 0.5 * (1.0 - soaked)}, // half way between dry and soaked
        {3.0, soaked},                       // beyond soaked is soaked
    };
    for (const Row& r : rows) {
        clock->wet = r.wetness;
        run(CarHandling::GROUND_PERIOD + 0.05);
        EXPECT_NEAR(handling().grip(), r.grip, 1e-9) << r.wetness;
        EXPECT_NEAR(front_friction(), p.grip_front * r.grip * p.crawl_grip, 1e-4) << r.wetness;
    }
}

// Off the throttle at 5 m/s the car slows by its rolling resistance, its drag and half its
// engine braking (smoothstep(2, 8, 5) = 0.5); under 2 m/s there is no engine braking.
TEST_F(HandlingTest, EngineBrakingSlowsACoastingCar) {
    const HandlingProfile& p = handling().profile();
    const double cd = DrivePowertrain::drag_coefficient(p);
    const auto decel = [&](float from) {
        launch(from);
        run(0.1);
        const double v0 = car_->vehicle()->forward_speed();
        run(0.25);
        return (v0 - car_->vehicle()->forward_speed()) / 0.25;
    };
    const double at5 = decel(5.1f);
    EXPECT_NEAR(at5, p.rolling + cd * 25.0 + 0.5 * p.engine_brake, 0.06);
    EXPECT_GT(at5, p.rolling + 0.4 * p.engine_brake);
    EXPECT_NEAR(decel(1.6f), p.rolling + cd * 1.5 * 1.5, 0.06);
}

// Full lock at walking pace; at 20 m/s the angle whose lateral pull the front tyres hold.
TEST_F(HandlingTest, SteeringIsLimitedToWhatTheFrontTyresHold) {
    const HandlingProfile& p = handling().profile();
    const double lock = car_math::deg_to_rad(p.lock_deg);
    Input::action_press("steer_left", 1.0f);
    launch(0.5f);
    run(0.5);
    EXPECT_NEAR(front_steering(), lock, 1e-3);
    Input::action_release("steer_left");
    run(0.5);
    launch(20.0f);
    run(0.05);
    Input::action_press("accelerate", 0.3f);
    Input::action_press("steer_left", 1.0f);
    // Until the wheel is at full lock; then the angle is the grip limit, widened by the rear's
    // slide past its 2° dead band.
    for (int i = 0; i < 60 && handling().steer_ratio() < 1.0; ++i) run(1.0 / 60.0);
    const double speed = glm::length(car_->linear_velocity());
    const double margin = DriveTuning::aids().steer_margin;
    const double limit = std::atan(handling().wheelbase() * p.grip_front * 9.81 * margin / (speed * speed));
    const double slide = std::max(std::abs(handling().slip()) - car_math::deg_to_rad(2.0), 0.0);
    EXPECT_NEAR(speed, 20.0, 1.0);
    EXPECT_DOUBLE_EQ(handling().steer_ratio(), 1.0);
    EXPECT_NEAR(front_steering(), limit + slide, car_math::deg_to_rad(0.1));
    EXPECT_LT(front_steering(), 0.2 * lock);
}

}  // namespace
}  // namespace game
