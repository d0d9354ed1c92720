#pragma once
// The small blends the car formulas are written with.

#include <algorithm>
#include <cmath>

namespace game::car_math {

inline constexpr double G = 9.81;  // m/s²

[[nodiscard]] inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
// Not clamped: (x - a) / (b - a), 0 when a and b meet.
[[nodiscard]] inline double inverse_lerp(double a, double b, double x) { return b == a ? 0.0 : (x - a) / (b - a); }
// 0 at or below a, 1 at or above b, 3t² - 2t³ between.
[[nodiscard]] inline double smoothstep(double a, double b, double x) {
    if (b == a) return x < a ? 0.0 : 1.0;
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
[[nodiscard]] inline double move_toward(double x, double target, double step) {
    if (std::abs(target - x) <= step) return target;
    return x + (target > x ? step : -step);
}
[[nodiscard]] inline double sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
[[nodiscard]] inline double deg_to_rad(double d) { return d * 3.14159265358979323846 / 180.0; }
[[nodiscard]] inline double rad_to_deg(double r) { return r * 180.0 / 3.14159265358979323846; }
// Into [-π, π).
[[nodiscard]] inline double wrap_angle(double a) {
    constexpr double PI = 3.14159265358979323846;
    double r = std::fmod(a + PI, 2.0 * PI);
    if (r < 0) r += 2.0 * PI;
    return r - PI;
}

}  // namespace game::car_math
