#pragma once
// SidewalkNetwork: the registry of the sidewalk lines walked by the pedestrians, kept in a grid
// of square cells so that a search near a point looks at a few cells only. Class-level; main
// thread.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "src/npc/contracts/sidewalk_line.h"

namespace game {

class SidewalkNetwork {
public:
    static constexpr float CELL = 16.0f;  // m

    // Registers a line (at least two points); answers its index, -1 when refused.
    static int add(SidewalkLine line);
    static void clear();
    [[nodiscard]] static int size();
    // The lines with points in the cells covering the square of half-side `radius` around
    // `center`, each once, in the order they were registered.
    [[nodiscard]] static std::vector<const SidewalkLine*> lines_near(glm::vec3 center, float radius);
};

}  // namespace game
