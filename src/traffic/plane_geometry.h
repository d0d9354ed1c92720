#pragma once
// Small ground-plane helpers shared by the road graph's build steps.

#include <optional>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace game::plane {

[[nodiscard]] inline float cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Where segment a0-a1 meets segment b0-b1: the fractions (t along a, u along b), ends
// included; nullopt for parallel or separate segments.
[[nodiscard]] inline std::optional<glm::vec2> intersect(glm::vec2 a0, glm::vec2 a1, glm::vec2 b0, glm::vec2 b1) {
    const glm::vec2 r = a1 - a0;
    const glm::vec2 s = b1 - b0;
    const float den = cross(r, s);
    if (den == 0.0F) return std::nullopt;
    const glm::vec2 q = b0 - a0;
    const float t = cross(q, s) / den;
    const float u = cross(q, r) / den;
    if (t < 0.0F || t > 1.0F || u < 0.0F || u > 1.0F) return std::nullopt;
    return glm::vec2(t, u);
}

// The fraction along a0-a1 of the point nearest to p, clamped to the segment.
[[nodiscard]] inline float nearest_t(glm::vec2 a0, glm::vec2 a1, glm::vec2 p) {
    const glm::vec2 d = a1 - a0;
    const float l2 = glm::dot(d, d);
    if (l2 <= 0.0F) return 0.0F;
    const float t = glm::dot(p - a0, d) / l2;
    return t < 0.0F ? 0.0F : t > 1.0F ? 1.0F : t;
}

}  // namespace game::plane
