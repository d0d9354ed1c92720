#pragma once
// NpcKeepClear: the lanes where pedestrians must not stop or gather (a bus's path), one
// polyline per owner. A stroller on a square does not pause where a lane passes near it.
// Class-level, main thread.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

namespace game {

class NpcKeepClear {
public:
    // Replaces the owner's lane; an empty polyline removes it.
    static void set_lane(uint64_t owner_id, std::span<const glm::vec3> points);
    // The owner's lane; empty when it has none.
    [[nodiscard]] static std::span<const glm::vec3> lane(uint64_t owner_id);
    [[nodiscard]] static int lane_count();
    // Whether a lane passes within `radius` m of the ground point `p`.
    [[nodiscard]] static bool blocked(glm::vec3 p, float radius);
    static void clear();
};

}  // namespace game
