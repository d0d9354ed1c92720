#include "src/player/exit_finder.h"

#include <array>
#include <span>

#include "engine/physics/physics_world.h"

namespace game {

bool ExitFinder::capsule_free(const engine::physics::PhysicsWorld& world, glm::vec3 feet,
                              engine::physics::BodyHandle exclude) {
    engine::physics::OverlapQuery q;
    q.shape = engine::physics::QueryShape::capsule(RADIUS, HEIGHT);
    q.pose.position = feet + glm::vec3(0.0f, LIFT + HEIGHT * 0.5f, 0.0f);
    q.filter.mask = 1;
    q.filter.exclude = std::span<const engine::physics::BodyHandle>(&exclude, 1);
    std::array<engine::physics::OverlapHit, 1> hit;
    return world.overlap(q, hit) == 0;
}

}  // namespace game
