// The car data files and the factory: whatever the files hold, a car comes out whole, with a
// warning naming the file and the key, and it drives.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/spring_arm3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/services/project_actions.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/car_handling.h"
#include "src/vehicles/car_presets.h"
#include "src/vehicles/car_visual.h"
#include "src/vehicles/drive_camera.h"
#include "src/vehicles/drive_steering.h"
#include "src/vehicles/drive_tuning.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

class CarDataTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        clear_caches();
        engine::World3D::install(nullptr, &world_);
        tree_.physics_frame.connect([this] { world_.step(engine::physics::PhysicsWorld::TICK); });
        ProjectActions::declare();
        auto ground = std::make_unique<engine::StaticBody3D>("Sol");
        ground->set_position({0, -0.5f, 0});
        ground->emplace_child<engine::CollisionShape3D>("Forme", engine::physics::Shape::box({200, 0.5f, 200}));
        tree_.root()->add(std::move(ground));
    }
    void TearDown() override {
        for (const char* a : {"accelerate", "brake"}) engine::input::Input::action_release(a);
        while (tree_.root()->child_count() > 0) (void)tree_.root()->remove_child(tree_.root()->child(0));
        engine::World3D::install(nullptr, nullptr);
        clear_caches();
        DataFolderTest::TearDown();
    }
    static void clear_caches() {
        DriveTuning::clear();
        CarPresets::clear();
        CarVisual::clear();
    }
    // A player's camera rig as the chase camera takes it: "CameraPivot", its spring arm and camera.
    struct Rig {
        engine::Node3D* player = nullptr;
        engine::Node3D* pivot = nullptr;
        engine::SpringArm3D* arm = nullptr;
    };
    Rig player_rig() {
        Rig r;
        r.player = tree_.root()->emplace_child<engine::Node3D>("Joueur");
        r.pivot = r.player->emplace_child<engine::Node3D>("CameraPivot");
        r.arm = r.pivot->emplace_child<engine::SpringArm3D>("SpringArm3D");
        r.arm->emplace_child<engine::Camera3D>("Camera3D");
        return r;
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) tree_.iteration(1.0 / 60.0);
    }
    [[nodiscard]] bool logged_with(std::string_view a, std::string_view b) const {
        return std::any_of(logged.begin(), logged.end(), [&](const std::string& l) {
            return l.find(a) != std::string::npos && l.find(b) != std::string::npos;
        });
    }
    // The car on the ground, driven with full throttle for `seconds`; its forward progress (m).
    double drive_forward(VehicleBase& car, double seconds) {
        car.set_transform({glm::mat3(1.0f), {0, 0.5f, 0}});
        run(1.0);
        const float z0 = car.global_position().z;
        car.set_driver(&driver_);
        engine::input::Input::action_press("accelerate", 1.0f);
        run(seconds);
        engine::input::Input::action_release("accelerate");
        return car.global_position().z - z0;
    }

    engine::physics::PhysicsWorld world_;
    engine::SceneTree tree_;
    engine::Node3D driver_{"Pilote"};
};

TEST_F(CarDataTest, MissingFilesStillGiveADrivableCar) {
    auto made = VehicleFactory::create("citadine");
    VehicleBase* car = tree_.root()->add(std::move(made));
    EXPECT_TRUE(logged_with("vehicles/citadine.json", "illisible"));
    EXPECT_TRUE(logged_with("citadine_drive.glb", "illisible"));
    ASSERT_NE(car->vehicle(), nullptr);
    EXPECT_EQ(car->vehicle()->wheel_count(), 4);
    EXPECT_NE(car->find_child("BodyState"), nullptr);
    EXPECT_GT(drive_forward(*car, 3.0), 5.0);
}

TEST_F(CarDataTest, DamagedKeysAreNamedAndReplaced) {
    write("vehicles/berline.json",
          R"({"mass": "lourd", "clearance": 0.15, "wheel_radius": -2, "width": 1.8, "height": 0.2, "length": 4.6})");
    write("vehicles/conduite.json", R"({"defaut": {"roues_motrices": "avant", "puissance_w_kg": null,
        "vitesse_max_kmh": 0, "adherence_avant": 1.0}, "modes": {"arcade": {"stabilite": -3}}})");
    const CarPreset& p = VehicleFactory::preset("berline");
    EXPECT_TRUE(logged_with("vehicles/berline.json", "« mass »"));
    EXPECT_TRUE(logged_with("vehicles/berline.json", "« wheel_radius »"));
    EXPECT_TRUE(logged_with("vehicles/berline.json", "« height »"));
    EXPECT_FALSE(logged_with("vehicles/berline.json", "« width »"));
    EXPECT_DOUBLE_EQ(p.width, 1.8);
    EXPECT_DOUBLE_EQ(p.mass, CarPreset{}.mass);
    EXPECT_GT(p.wheel_radius, 0.0);
    EXPECT_TRUE(std::isfinite(p.height));

    const HandlingProfile& h = DriveTuning::profile("berline");
    EXPECT_TRUE(logged_with("vehicles/conduite.json", "« puissance_w_kg »"));
    EXPECT_TRUE(logged_with("vehicles/conduite.json", "« vitesse_max_kmh »"));
    EXPECT_TRUE(logged_with("vehicles/conduite.json", "« braquage_deg »"));
    EXPECT_DOUBLE_EQ(h.grip_front, 1.0);
    EXPECT_GT(h.power_per_kg, 0.0);
    EXPECT_GT(h.top_speed_kmh, 0.0);
    EXPECT_GE(DriveTuning::aids("arcade").stability, 0.0);
    EXPECT_TRUE(logged_with("vehicles/conduite.json", "« stabilite »"));

    VehicleBase* car = tree_.root()->add(VehicleFactory::create("berline"));
    EXPECT_GT(drive_forward(*car, 3.0), 5.0);
}

TEST_F(CarDataTest, ProfilesMergeOverTheDefaultAndFallBack) {
    write("vehicles/conduite.json", R"({"defaut": {"roues_motrices": "avant", "braquage_deg": 30},
        "profils": {"citadine": {"braquage_deg": 38}, "suv": {"roues_motrices": "integrale"}},
        "modes": {"arcade": {"stabilite": 5}, "realiste": {"stabilite": 0}}})");
    EXPECT_DOUBLE_EQ(DriveTuning::profile("parked/suv").lock_deg, 30.0);
    EXPECT_EQ(DriveTuning::profile("parked/suv").driven, DrivenWheels::all);
    EXPECT_DOUBLE_EQ(DriveTuning::profile("camion").lock_deg, 38.0);  // no entry: "citadine"'s
    EXPECT_DOUBLE_EQ(DriveTuning::aids("realiste").stability, 0.0);
    EXPECT_DOUBLE_EQ(DriveTuning::aids("sport").stability, 5.0);      // no entry: "arcade"
}

TEST_F(CarDataTest, FactoryNamesAndWeighsItsCars) {
    auto police = VehicleFactory::create("police");
    EXPECT_EQ(police->name(), "Police");
    EXPECT_EQ(police->get_meta("sound_kind"), "police");
    EXPECT_EQ(police->get_meta("handling"), "police");
    write("vehicles/parked/mini.json", R"({"clearance": 0.14, "wheel_radius": 0.28, "width": 1.6, "height": 1.5,
        "length": 3.6, "mass": 5000})");
    VehicleBase* mini = tree_.root()->add(VehicleFactory::create_parked("mini", {0.2f, 0.3f, 0.4f}, Glass::OPEN));
    EXPECT_NEAR(world_.mass(mini->body()), 1000.0f, 1e-3f);
    EXPECT_EQ(dynamic_cast<CarBodyState*>(mini->find_child("BodyState"))->window(), Glass::OPEN);
    // A name that would reach outside the data folder is refused.
    auto odd = VehicleFactory::create_parked("../../etc", {0.5f, 0.5f, 0.5f}, Glass::CLOSED);
    EXPECT_EQ(odd->name(), "Citadine");
    EXPECT_TRUE(logged_with("VehicleFactory", "refusé"));
}

TEST_F(CarDataTest, EmptyCarComesToRestAndBrakePedalBacksIt) {
    VehicleBase* car = tree_.root()->add(VehicleFactory::create("citadine"));
    car->set_transform({glm::mat3(1.0f), {0, 0.5f, 0}});
    run(2.0);
    EXPECT_TRUE(car->is_at_rest());
    car->set_driver(&driver_);
    engine::input::Input::action_press("brake", 1.0f);
    run(2.0);
    EXPECT_TRUE(car->reverse_gear());
    EXPECT_LT(car->forward_speed(), -1.0);
}

// The game's own handling data at walking pace, where a car leaves a kerbside place: up to
// 15 km/h the front grip never limits the wheels, so they reach the full lock of the data, the
// wheel gets there in "volant_aller_s", and the car turns as tightly as that lock and its
// wheelbase allow (about 3.7 m for the citadine's 35° and 2.6 m).
TEST_F(CarDataTest, AtWalkingPaceTheWheelsReachTheFullLockOfTheData) {
    const std::filesystem::path demo = BRUMALINE_DATA_DIR;
    for (const char* file : {"vehicles/conduite.json", "vehicles/citadine.json"}) {
        std::ifstream in(demo / file, std::ios::binary);
        write(file, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    const HandlingProfile& profile = DriveTuning::profile("citadine");
    EXPECT_FALSE(logged_with("conduite.json", "")) << "the game's handling data read whole";
    const double lock = profile.lock_deg * std::numbers::pi / 180.0;
    const double mu = profile.grip_front;
    const double margin = DriveTuning::aids("arcade").steer_margin;
    // The grip first bites where the lateral acceleration at full lock reaches the front grip.
    const double bites = std::sqrt(2.6 * mu * 9.81 * margin / std::tan(lock));
    EXPECT_GT(bites, 15.0 / 3.6) << "the grip limit cuts the lock below 15 km/h (" << bites * 3.6 << " km/h)";
    for (const double kmh : {0.0, 3.0, 8.0, 10.0, 15.0}) {
        EXPECT_DOUBLE_EQ(DriveSteering::max_angle(kmh / 3.6, 2.6, mu, lock, margin), lock) << kmh << " km/h";
    }

    VehicleBase* car = tree_.root()->add(VehicleFactory::create("citadine"));
    car->set_transform({glm::mat3(1.0f), {0, 0.5f, 0}});
    run(1.0);
    car->set_driver(&driver_);
    const CarHandling* h = car->handling();
    ASSERT_NE(h, nullptr);
    engine::input::Input::action_press("steer_left", 1.0f);
    // From rest the wheel turns out at its own rate, then holds the lock.
    run(profile.steer_out_s * 0.5);
    EXPECT_NEAR(h->steer_ratio(), 0.5, 0.05);
    run(profile.steer_out_s * 0.5 + 0.05);
    EXPECT_NEAR(h->steer_angle(), lock, 1e-3);
    // Creeping at about 8 km/h on full lock for four seconds.
    double yaw_rate = 0.0, speed = 0.0;
    int samples = 0;
    for (int tick = 0; tick < 8 * 60; ++tick) {
        const double pedal = std::clamp((8.0 / 3.6 - car->speed()) * 0.8 + 0.2, 0.0, 1.0);
        engine::input::Input::action_press("accelerate", static_cast<float>(pedal));
        tree_.iteration(1.0 / 60.0);
        if (tick < 4 * 60) continue;
        yaw_rate += car->angular_velocity().y;
        speed += car->speed();
        ++samples;
        EXPECT_NEAR(h->steer_angle(), lock, 1e-3) << "at " << car->speed() * 3.6 << " km/h";
    }
    engine::input::Input::action_release("steer_left");
    speed /= samples;
    yaw_rate /= samples;
    const double radius = speed / std::max(std::abs(yaw_rate), 1e-3);
    EXPECT_GT(speed, 5.0 / 3.6);
    EXPECT_GT(yaw_rate, 0.0) << "steering left turns the car left";
    EXPECT_LT(radius, 1.15 * h->wheelbase() / std::tan(lock)) << "turning circle at " << speed * 3.6 << " km/h";
}

// Leaving the wheel hands the camera back at once: the chase camera, freed only at the end of the
// frame, no longer swings the pivot nor lengthens the arm in that frame's updates.
TEST_F(CarDataTest, ReleasedDriveCameraLeavesTheFootCameraAlone) {
    VehicleBase* car = tree_.root()->add(VehicleFactory::create("citadine"));
    car->set_transform({glm::mat3(1.0f), {0, 0.5f, 0}});
    const Rig rig = player_rig();
    engine::Node3D* player = rig.player;
    engine::Node3D* pivot = rig.pivot;
    engine::SpringArm3D* arm = rig.arm;
    player->set_transform({glm::mat3(glm::rotate(glm::mat4(1.0f), 2.0f, glm::vec3(0, 1, 0))), {3, 0, 0}});
    DriveCamera::frame(*player, *car);
    run(0.5);
    ASSERT_NE(player->find_child(DriveCamera::NODE_NAME), nullptr);
    EXPECT_FLOAT_EQ(arm->settings().length, static_cast<float>(DriveCamera::ARM_LENGTH));
    DriveCamera::release(*player, -0.2618, 5.0);
    pivot->set_transform({glm::mat3(1.0f), pivot->position()});
    run(1.0 / 60.0);
    EXPECT_FLOAT_EQ(arm->settings().length, 5.0f);
    EXPECT_EQ(pivot->transform().basis, glm::mat3(1.0f)) << "the pivot swung back to the chase";
    EXPECT_EQ(player->find_child(DriveCamera::NODE_NAME), nullptr);
}

// Backing slowly, the driver easing off and on again around the speed that counts as backing,
// as one does along a kerb: the camera swings round once to look back and stays there; it is
// never left hanging beside the car nor swung back and forth.
TEST_F(CarDataTest, BackingAtAHesitantPaceTheCameraSwingsRoundOnce) {
    VehicleBase* car = tree_.root()->add(VehicleFactory::create("citadine"));
    car->set_transform({glm::mat3(1.0f), {0, 0.5f, 0}});
    const Rig rig = player_rig();
    engine::Node3D* player = rig.player;
    engine::Node3D* pivot = rig.pivot;
    run(1.0);
    car->set_driver(&driver_);
    DriveCamera::frame(*player, *car);
    auto* camera = dynamic_cast<DriveCamera*>(player->find_child(DriveCamera::NODE_NAME));
    ASSERT_NE(camera, nullptr);
    engine::input::Input::action_press("brake", 1.0f);
    bool pressed = true;
    int sideways = 0, swings = 0;
    bool round = false;
    double slowest = 1e9, fastest = 0.0;
    for (int i = 0; i < 10 * 60; ++i) {
        run(1.0 / 60.0);
        const double back = -car->forward_speed();
        // Ease off above 2.2 m/s, back on under 1.0 m/s once the car backs.
        if (pressed && back > 2.2) {
            engine::input::Input::action_release("brake");
            pressed = false;
        } else if (!pressed && back < 1.0) {
            engine::input::Input::action_press("brake", 1.0f);
            pressed = true;
        }
        if (i > 3 * 60) {
            slowest = std::min(slowest, back);
            fastest = std::max(fastest, back);
        }
        const glm::vec3 f = pivot->transform().basis[2];
        const double off = std::abs(std::atan2(f.x, f.z)) * 180.0 / std::numbers::pi;
        if (off > 45.0 && off < 135.0) ++sideways;
        if ((camera->reverse() > 0.5) != round) {
            round = !round;
            ++swings;
        }
    }
    // The pace really went either side of the backing speed.
    EXPECT_LT(slowest, 1.5);
    EXPECT_GT(fastest, 1.5);
    EXPECT_EQ(swings, 1) << "the camera swung round and back";
    EXPECT_LE(sideways, 30) << "frames with the camera beside the car";
}

TEST_F(CarDataTest, DrivenTickAllocatesNothing) {
    VehicleBase* car = tree_.root()->add(VehicleFactory::create("citadine"));
    car->set_transform({glm::mat3(1.0f), {0, 0.5f, 0}});
    run(1.0);
    car->set_driver(&driver_);
    engine::input::Input::action_press("accelerate", 0.7f);
    engine::input::Input::action_press("steer_left", 0.4f);
    run(1.0);
    const long before = test_support::allocation_count();
    run(1.0);
    EXPECT_EQ(test_support::allocation_count() - before, 0);
    engine::input::Input::action_release("steer_left");
}

}  // namespace
}  // namespace game
