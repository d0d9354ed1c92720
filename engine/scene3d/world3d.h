#pragma once
// The 3D world the scene nodes draw into and collide in: the program's render server and
// physics world. The main loop installs them; tests install their own (a null renderer).

namespace engine::render {
class RenderServer;
}
namespace engine::physics {
class PhysicsWorld;
}

namespace engine {

struct World3D {
    render::RenderServer* render = nullptr;
    physics::PhysicsWorld* physics = nullptr;

    // The installed world; members are nullptr when nothing is installed, and nodes then
    // keep their state without drawing or colliding.
    [[nodiscard]] static World3D& current();
    static void install(render::RenderServer* render, physics::PhysicsWorld* physics);
};

}  // namespace engine
