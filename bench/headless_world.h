#pragma once
// HeadlessWorld: a null renderer and a physics world (or none) installed as the world's for the
// life of the object, for the benchmarks that build scene nodes without a window.

#include <memory>

#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace bench {

class HeadlessWorld {
public:
    enum class Physics : bool { none, world };

    explicit HeadlessWorld(Physics with = Physics::world)
        : render(engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}),
          physics(with == Physics::world ? std::make_unique<engine::physics::PhysicsWorld>() : nullptr) {
        engine::World3D::install(&render, physics.get());
    }
    ~HeadlessWorld() { engine::World3D::install(nullptr, nullptr); }
    HeadlessWorld(const HeadlessWorld&) = delete;
    HeadlessWorld& operator=(const HeadlessWorld&) = delete;

    engine::render::RenderServer render;
    std::unique_ptr<engine::physics::PhysicsWorld> physics;
};

}  // namespace bench
