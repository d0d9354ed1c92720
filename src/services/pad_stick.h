#pragma once
// How a stick's raw position becomes movement: a radial dead zone, a response curve, and the
// stick length at which walking turns to running and back.

#include <glm/vec2.hpp>

namespace game {

class PadStick {
public:
    // Radial dead zone of both sticks, and of the stick actions (stick length, 0..1).
    static constexpr float DEADZONE = 0.15f;
    // Stick length from which a walking player runs.
    static constexpr float RUN_ON = 0.92f;
    // Stick length below which a running player walks again.
    static constexpr float RUN_OFF = 0.8f;

    // The position with the dead zone removed, rescaled so that the edge of the dead zone is
    // 0 and full travel 1; both axes are judged together. Zero for a dead zone of 1 or more.
    [[nodiscard]] static glm::vec2 shape(glm::vec2 raw, float deadzone = DEADZONE);
    // The direction of `v` times its length (at most 1) raised to `power`.
    [[nodiscard]] static glm::vec2 curve(glm::vec2 v, float power = 2.0f);
    // Whether the player runs at this stick length, given whether it runs now (hysteresis).
    [[nodiscard]] static bool runs(bool running, float length);
};

}  // namespace game
