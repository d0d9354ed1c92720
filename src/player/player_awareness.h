#pragma once
// PlayerAwareness: what the player senses around it, every 0.12 s: a vehicle about to hit it
// (for the flinch and the dodge direction) and a pedestrian brushing past (for the body's
// brush). Results go to the body's `threat_from`, `threat` and `brush_side`.

#include <glm/vec3.hpp>

namespace game {

class Player;

class PlayerAwareness {
public:
    static constexpr float AWARE_STEP = 0.12f;     // s between two looks
    static constexpr float THREAT_RANGE = 10.0f;   // m
    static constexpr float THREAT_TIME = 1.1f;     // s, longest time to impact that counts
    static constexpr float THREAT_SPEED = 3.0f;    // m/s, slowest vehicle that counts
    static constexpr float THREAT_WIDTH = 1.6f;    // m across the vehicle's path
    static constexpr float BRUSH_RANGE = 0.85f;    // m, radius of the brush test
    static constexpr float BRUSH_HEIGHT = 1.1f;    // m above the feet
    static constexpr float BRUSH_SPEED = 1.0f;     // m/s of the body from which brushes count
    static constexpr unsigned PEDESTRIAN_LAYER = 4;

    // The look of one frame of `delta` s (the body drive calls it while on foot).
    static void look_around(Player& player, double delta);
    // Whether a vehicle at `position` moving at `velocity` (m/s) will hit the point `me` soon.
    [[nodiscard]] static bool is_threat(glm::vec3 me, glm::vec3 position, glm::vec3 velocity);
};

}  // namespace game
