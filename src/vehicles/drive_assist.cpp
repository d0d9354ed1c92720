/*
 * Formulas that compare how a car turns with how it is steered. Two weights fade in between a
 * lower and an upper threshold, so the assist has no sudden start.
 */
#include "src/vehicles/drive_assist.h"

#include <algorithm>
#include <cmath>

#include "src/vehicles/car_math.h"

namespace game {

using namespace car_math;

double DriveAssist::wanted_yaw_rate(double steer_angle, double along, double wheelbase, double grip_g) {
    // The 0.1 m/s floor avoids dividing by zero at standstill.
    const double cap = grip_g * G / std::max(std::abs(along), 0.1);
    return std::clamp(along * std::tan(steer_angle) / wheelbase, -cap, cap);
}

double DriveAssist::weight(double slip, double speed) {
    return smoothstep(SLIP_FROM, SLIP_FULL, std::abs(slip)) * smoothstep(SPEED_FROM, SPEED_FULL, speed);
}

double DriveAssist::oversteer(double yaw_rate, double slip) {
    if (yaw_rate * slip >= 0) return 0.0;
    return smoothstep(SPIN_FROM, SPIN_FULL, std::abs(yaw_rate));
}

double DriveAssist::yaw_correction(double yaw_rate, double wanted, double gain, double delta) {
    // The clamp lets a long tick land on the wanted rate but not pass it.
    return yaw_rate + (wanted - yaw_rate) * std::clamp(gain * delta, 0.0, 1.0);
}

}  // namespace game
