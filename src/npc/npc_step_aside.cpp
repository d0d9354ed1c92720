#include "src/npc/npc_step_aside.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene3d/node3d.h"
#include "src/npc/npc_records.h"

namespace game {

namespace {

glm::vec3 ground(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

glm::vec3 NpcStepAside::shift(glm::vec3 position, const NpcRoute& route, const engine::Node3D& vehicle, double clear) {
    const engine::Transform3D& car = vehicle.global_transform();
    glm::vec3 right = ground(car.basis[0]);
    if (glm::length(right) < 1e-6f) return glm::vec3(0.0f);
    right = glm::normalize(right);
    // Its signed distance from the vehicle's centre line, and the side it stands on.
    const float offset = glm::dot(ground(position - car.origin), right);
    const float side = offset >= 0.0f ? 1.0f : -1.0f;
    const float move = std::max(static_cast<float>(clear) - std::abs(offset), MIN_STEP);
    // Halfway across a road, it heads for the kerb on its escape side, no farther than needed.
    if (route.cross_to && route.cross_from) {
        for (const glm::vec3 end : {*route.cross_to, *route.cross_from}) {
            const glm::vec3 to = ground(end - position);
            const float gain = glm::dot(right, to) * side;
            if (gain > 0.05f && glm::dot(right, ground(end - car.origin)) * side > 0.0f) {
                const float length = glm::length(to);
                return to / length * std::min(length, move * length / gain);
            }
        }
    }
    return right * side * move;
}

}  // namespace game
