/*
 * Limits, moves and applies the steering: max_angle() gives the limit that angle() takes, and
 * follow() gives the wheel ratio.
 */
#include "src/vehicles/drive_steering.h"

#include <algorithm>
#include <cmath>

#include "src/vehicles/car_math.h"

namespace game {

using namespace car_math;

double DriveSteering::max_angle(double speed, double wheelbase, double grip_g, double lock, double margin) {
    if (speed < FULL_LOCK_BELOW) return lock;
    // At 20 m/s, with a 2.6 m wheelbase, 1 g and margin 1, the limit is about 3.6 degrees.
    return std::min(lock, std::atan(wheelbase * grip_g * G * margin / (speed * speed)));
}

double DriveSteering::follow(double ratio, double input, double delta, double out_s, double back_s) {
    // Steering from 0.5 towards -1 counts as returning, so back_s applies until the wheel reaches
    // the centre.
    const bool outward = std::abs(input) > std::abs(ratio) && (ratio == 0.0 || sign(ratio) == sign(input));
    const double seconds = std::max(outward ? out_s : back_s, 0.001);
    return move_toward(ratio, std::clamp(input, -1.0, 1.0), delta / seconds);
}

double DriveSteering::angle(double ratio, double slip, double limit, double lock, double counter) {
    const double slide = std::max(std::abs(slip) - SLIP_DEADBAND, 0.0);
    double a = ratio * std::min(lock, limit + slide);
    if (counter > 0) a += counter * slide * sign(slip);
    return std::clamp(a, -lock, lock);
}

}  // namespace game
