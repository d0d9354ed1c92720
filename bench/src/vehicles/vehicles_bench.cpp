// The drivable cars' tick. "OneCarTick" times one driven car's own physics tick without the
// world step (its handling, jolts, lean and checks): the budget is 30 µs. "TwentyCars" times
// a whole physics tick, world step included, of twenty driven cars among 2,000 static street
// blocks on the ground: the budget is 1.5 ms. "TwentyCars/0" is the same world without cars,
// to read the cars' share in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/services/project_actions.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace {

using namespace game;

struct Scene {
    engine::physics::PhysicsWorld world;
    engine::SceneTree tree;
    engine::Node3D driver{"Pilote"};
    bool step_world = true;

    explicit Scene(int cars, int blocks) {
        engine::os::UserArgs::set_current(engine::os::UserArgs({std::string("--data-dir=") + BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        engine::World3D::install(nullptr, &world);
        tree.physics_frame.connect([this] {
            if (step_world) world.step(engine::physics::PhysicsWorld::TICK);
        });
        ProjectActions::declare();
        add_ground(blocks);
        for (int i = 0; i < cars; ++i) {
            VehicleBase* car = tree.root()->add(VehicleFactory::create(VehicleFactory::KINDS[static_cast<size_t>(i % 4)]));
            car->set_transform({glm::mat3(1.0f), {-95.0f + 10.0f * static_cast<float>(i), 0.5f, 0.0f}});
        }
        tick(60);
        for (engine::Node* n : tree.nodes_in_group(DrivableCar::GROUP)) dynamic_cast<VehicleBase*>(n)->set_driver(&driver);
        engine::input::Input::action_press("accelerate", 0.6f);
        engine::input::Input::action_press("steer_left", 0.3f);
        tick(120);
    }
    ~Scene() {
        engine::input::Input::action_release("accelerate");
        engine::input::Input::action_release("steer_left");
        while (tree.root()->child_count() > 0) (void)tree.root()->remove_child(tree.root()->child(0));
        engine::World3D::install(nullptr, nullptr);
        engine::log::clear_sink();
    }
    void add_ground(int blocks) {
        auto ground = std::make_unique<engine::StaticBody3D>("Sol");
        ground->set_position({0, -0.5f, 0});
        ground->emplace_child<engine::CollisionShape3D>("Forme", engine::physics::Shape::box({400, 0.5f, 400}));
        tree.root()->add(std::move(ground));
        // Street blocks in a grid around the cars' square, the way city walls stand.
        for (int i = 0; i < blocks; ++i) {
            const float x = -300.0f + 15.0f * static_cast<float>(i % 40);
            const float z = 60.0f + 15.0f * static_cast<float>(i / 40);
            auto block = std::make_unique<engine::StaticBody3D>("Bloc");
            block->set_position({x, 4.0f, (i % 2 == 0) ? z : -z});
            block->emplace_child<engine::CollisionShape3D>("Forme", engine::physics::Shape::box({5, 4, 5}));
            tree.root()->add(std::move(block));
        }
    }
    void tick(int n) {
        for (int i = 0; i < n; ++i) tree.iteration(1.0 / 60.0);
    }
};

void OneCarTick(benchmark::State& state) {
    Scene scene(1, 0);
    scene.step_world = false;
    for (auto _ : state) scene.tick(1);
}
BENCHMARK(OneCarTick)->Unit(benchmark::kMicrosecond);

void TwentyCars(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), 2000);
    for (auto _ : state) scene.tick(1);
}
BENCHMARK(TwentyCars)->Arg(20)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
