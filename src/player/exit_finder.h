#pragma once
// ExitFinder: where a standing player fits. A capsule of the player's size standing on a point
// must meet nothing of the world.

#include <glm/vec3.hpp>

#include "engine/physics/physics_types.h"

namespace engine::physics {
class PhysicsWorld;
}

namespace game {

class ExitFinder {
public:
    static constexpr float RADIUS = 0.3f;   // m
    static constexpr float HEIGHT = 1.8f;   // m, caps included
    static constexpr float LIFT = 0.05f;    // m the capsule is tested above the point

    // True when a standing capsule on `feet` overlaps nothing on layer 1 but `exclude`.
    [[nodiscard]] static bool capsule_free(const engine::physics::PhysicsWorld& world, glm::vec3 feet,
                                           engine::physics::BodyHandle exclude);
};

}  // namespace game
