#include "src/services/pad_stick.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

glm::vec2 PadStick::shape(glm::vec2 raw, float deadzone) {
    const float length = glm::length(raw);
    // A negative dead zone must not let a centred stick divide by zero.
    if (!(length > 0.0f) || length <= deadzone || deadzone >= 1.0f) return glm::vec2(0.0f);
    const float factor = std::clamp((length - deadzone) / (1.0f - deadzone), 0.0f, 1.0f);
    return raw / length * factor;
}

glm::vec2 PadStick::curve(glm::vec2 v, float power) {
    const float length = glm::length(v);
    if (!(length > 0.0f)) return glm::vec2(0.0f);
    return v / length * std::pow(std::min(length, 1.0f), power);
}

bool PadStick::runs(bool running, float length) { return length >= (running ? RUN_OFF : RUN_ON); }

}  // namespace game
