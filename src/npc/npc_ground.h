#pragma once
// NpcGround: the height people stand at. Callers pass a point about 1 m above the ground they
// expect, so that a kerb just above the feet is found and a bridge deck overhead is not.
// Main thread.

#include <glm/vec3.hpp>

namespace game {

class NpcGround {
public:
    static constexpr double REACH_UP = 0.5;  // m above p.y still counted as below

    // m, the walkable surface at (p.x, p.z) at or below p.y + REACH_UP.
    [[nodiscard]] static double height_at(glm::vec3 p);
};

}  // namespace game
