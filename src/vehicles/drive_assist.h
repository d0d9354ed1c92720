#pragma once
// DriveAssist: the stability assist and counter-steer weights, as pure formulas.
// Angles in radians, yaw rates in rad/s, positive to the left.

namespace game {

class DriveAssist {
public:
    static constexpr double SLIP_FROM = 0.05235987755982988;  // rad (3°)
    static constexpr double SLIP_FULL = 0.17453292519943295;  // rad (10°)
    static constexpr double SPEED_FROM = 4.0;                  // m/s
    static constexpr double SPEED_FULL = 10.0;                 // m/s
    static constexpr double SPIN_FROM = 0.05;                  // rad/s
    static constexpr double SPIN_FULL = 0.3;                   // rad/s

    // The yaw rate the steering asks for, capped by what the front grip holds.
    [[nodiscard]] static double wanted_yaw_rate(double steer_angle, double along, double wheelbase, double grip_g);
    // How much the car slides at speed, 0..1.
    [[nodiscard]] static double weight(double slip, double speed);
    // How much the car spins against its slide, 0..1.
    [[nodiscard]] static double oversteer(double yaw_rate, double slip);
    // The yaw rate after one tick of the assist.
    [[nodiscard]] static double yaw_correction(double yaw_rate, double wanted, double gain, double delta);
};

}  // namespace game
