/*
 * Stateless formulas for a camera that trails a car: yaw lag, recentring of the look, the swing to
 * the rear, extra arm length and shake. The caller stores each value and passes it back with the
 * frame time. Yaw steps go through wrap, so they take the short way across the ±pi seam.
 */
#include "src/vehicles/chase_camera.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
constexpr double PI = 3.14159265358979323846;
}

double ChaseCamera::wrap(double a) { return std::remainder(a, 2.0 * PI); }

double ChaseCamera::lerp_angle(double a, double b, double t) { return a + wrap(b - a) * t; }

double ChaseCamera::smoothstep(double e0, double e1, double x) {
    if (e1 <= e0) return x < e0 ? 0.0 : 1.0;
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double ChaseCamera::follow(double yaw, double target, double delta) {
    // The exponential makes the catch-up independent of frame rate: with a still target, two half
    // steps end where one whole step does.
    const double next = lerp_angle(yaw, target, 1.0 - std::exp(-FOLLOW * delta));
    // A yaw further than MAX_LAG behind is pulled in at once: 40° of lag becomes 22°. The result
    // stays near target and may lie outside -pi..pi.
    return target + std::clamp(wrap(next - target), -MAX_LAG, MAX_LAG);
}

double ChaseCamera::slide_look(double slip) {
    const double sign = slip > 0.0 ? 1.0 : (slip < 0.0 ? -1.0 : 0.0);
    return SLIDE_LOOK * sign * std::max(std::abs(slip) - SLIDE_FROM, 0.0);
}

double ChaseCamera::recenter(double look, double idle, double speed, double delta) {
    if (idle < LOOK_HOLD || std::abs(speed) < LOOK_RETURN_SPEED) return look;
    return lerp_angle(look, 0.0, 1.0 - std::exp(-LOOK_RETURN * delta));
}

double ChaseCamera::reverse_turn(double turn, double backing, double delta) {
    const double step = delta / REVERSE_TURN;
    return backing >= REVERSE_AFTER ? std::min(1.0, turn + step) : std::max(0.0, turn - step);
}

double ChaseCamera::pull_back(double speed, double full) { return PULL_BACK * smoothstep(0.0, full, std::abs(speed)); }

double ChaseCamera::shaken(double shake, std::string_view kind, double strength) {
    return std::clamp(std::max(shake, strength * (kind == "bosse" ? BUMP_SHAKE : 1.0)), 0.0, 1.0);
}

glm::dvec2 ChaseCamera::shake_offset(double shake, double t) {
    const double k = SHAKE_OFFSET * shake * shake;
    // The factor 1.31 and the phase keep the two axes from moving along one line.
    return {std::sin(2.0 * PI * SHAKE_HZ * t) * k, std::sin(2.0 * PI * SHAKE_HZ * 1.31 * t + 1.7) * k};
}

}  // namespace game
