#pragma once
// Half the diagonal of the ground box of an instanced group's feet: how far a group's instances
// stand from the centre of the box its reach is measured to, at most.

#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "src/systems/quay_ladder_group.h"

namespace game {

[[nodiscard]] inline float ground_half_diagonal(const std::vector<LadderInstance>& instances) {
    glm::vec2 lo(0.0F), hi(0.0F);
    for (size_t i = 0; i < instances.size(); ++i) {
        const glm::vec2 p(instances[i].transform[3].x, instances[i].transform[3].z);
        lo = i == 0 ? p : glm::min(lo, p);
        hi = i == 0 ? p : glm::max(hi, p);
    }
    return 0.5F * glm::length(hi - lo);
}

}  // namespace game
