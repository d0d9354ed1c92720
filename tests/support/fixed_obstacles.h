#pragma once
// The pedestrians' fixed obstacles as the crowd reads them, and whether the discs of one cover a
// body's box on the ground, for the tests of what registers them.

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_avoidance_state.h"

namespace game::testing_support {

inline std::vector<avoidance::Fixed> fixed_obstacles() {
    std::vector<avoidance::Fixed> out;
    for (const auto& [key, list] : avoidance::state().fixed) out.insert(out.end(), list.begin(), list.end());
    return out;
}

// Every point of the box's outline (every 5 cm) lies in a disc, and no disc reaches farther
// sideways than NpcAvoidance::BOX_MARGIN beyond its sides.
inline bool discs_cover_box(const std::vector<avoidance::Fixed>& discs, glm::vec2 centre, glm::vec2 along, float half_width,
                            float half_length) {
    const glm::vec2 f = glm::normalize(along);
    const glm::vec2 side(-f.y, f.x);
    for (const avoidance::Fixed& d : discs) {
        const float across = std::abs(glm::dot(d.p - centre, side));
        if (across + d.r > half_width + NpcAvoidance::BOX_MARGIN + 1e-3f) return false;
    }
    const auto covered = [&](glm::vec2 p) {
        for (const avoidance::Fixed& d : discs) {
            if (glm::length(p - d.p) <= d.r + 1e-3f) return true;
        }
        return false;
    };
    for (float s = -half_length; s <= half_length + 1e-4f; s += 0.05f) {
        if (!covered(centre + f * s + side * half_width) || !covered(centre + f * s - side * half_width)) return false;
    }
    for (float t = -half_width; t <= half_width + 1e-4f; t += 0.05f) {
        if (!covered(centre + f * half_length + side * t) || !covered(centre - f * half_length + side * t)) return false;
    }
    return true;
}

}  // namespace game::testing_support
