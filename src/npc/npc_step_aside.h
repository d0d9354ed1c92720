#pragma once
// NpcStepAside: how far and which way a pedestrian steps out of a vehicle's way. It moves to
// the side of the vehicle's centre line it already stands on until it is `clear` m from that
// line (at least MIN_STEP); halfway across a road it heads instead for the kerb point on its
// escape side, no farther than needed to gain that sideways distance.

#include <glm/vec3.hpp>

namespace engine {
class Node3D;
}

namespace game {

struct NpcRoute;

class NpcStepAside {
public:
    static constexpr float MIN_STEP = 0.3f;  // m, least step aside

    // The displacement (m, on the ground) for a pedestrian at `position` walking `route`.
    [[nodiscard]] static glm::vec3 shift(glm::vec3 position, const NpcRoute& route, const engine::Node3D& vehicle, double clear);
};

}  // namespace game
