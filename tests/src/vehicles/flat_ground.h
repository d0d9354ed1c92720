#pragma once
// A scene for the demo data's real cars: the data folder as the run's, the car tables read
// afresh, and flat ground 2 km wide at y = 0 in a physics world the tree's frames step.

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/vehicles/car_presets.h"
#include "src/vehicles/car_visual.h"
#include "src/vehicles/drive_tuning.h"

namespace game {

inline void set_up_flat_ground(engine::SceneTree& tree, engine::physics::PhysicsWorld& world) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    DriveTuning::clear();
    CarPresets::clear();
    CarVisual::clear();
    engine::World3D::install(nullptr, &world);
    tree.physics_frame.connect([&world] { world.step(engine::physics::PhysicsWorld::TICK); });
    auto ground = std::make_unique<engine::StaticBody3D>("Sol");
    ground->set_position({0, -0.5f, 0});
    ground->emplace_child<engine::CollisionShape3D>("Forme", engine::physics::Shape::box({2000, 0.5f, 2000}));
    tree.root()->add(std::move(ground));
}

// Frees the scene before the world goes, and forgets the tables and folders.
inline void tear_down_flat_ground(engine::SceneTree& tree) {
    while (tree.root()->child_count() > 0) (void)tree.root()->remove_child(tree.root()->child(0));
    engine::World3D::install(nullptr, nullptr);
    CarVisual::clear();
    DriveTuning::clear();
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
}

}  // namespace game
