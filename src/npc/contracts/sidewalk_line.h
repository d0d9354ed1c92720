#pragma once
// SidewalkLine: a sidewalk as the pedestrians register it, points on the ground in order.

#include <vector>

#include <glm/vec3.hpp>

namespace game {

struct SidewalkLine {
    std::vector<glm::vec3> pts;
};

}  // namespace game
