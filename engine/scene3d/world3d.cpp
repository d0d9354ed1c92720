/*
 * Keeps one program-wide World3D in a function-local static, whose two pointers install()
 * overwrites.
 */
#include "engine/scene3d/world3d.h"

namespace engine {

World3D& World3D::current() {
    static World3D world;
    return world;
}

void World3D::install(render::RenderServer* render, physics::PhysicsWorld* physics) {
    current().render = render;
    current().physics = physics;
}

}  // namespace engine
