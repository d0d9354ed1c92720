#pragma once
// The small blends that curves and weights of the game are written with.

#include <algorithm>

namespace engine {

// a + (b - a) × k, k not clamped.
[[nodiscard]] constexpr double lerp(double a, double b, double k) { return a + (b - a) * k; }

// 0 at x ≤ a, 1 at x ≥ b, 3s² − 2s³ between with s = (x − a) / (b − a); with a > b it falls
// from 1 to 0 instead. A step (a = b) jumps at a.
[[nodiscard]] constexpr double smoothstep(double a, double b, double x) {
    if (a == b) return x < a ? 0.0 : 1.0;
    const double s = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

}  // namespace engine
