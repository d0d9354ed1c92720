#pragma once
// DriveSteering: the steering wheel's travel and the front wheels' angle, as pure formulas.
// Angles in radians, positive to the left.

namespace game {

class DriveSteering {
public:
    static constexpr double FULL_LOCK_BELOW = 1.0;  // m/s
    static constexpr double SLIP_DEADBAND = 0.034906585039886591;  // rad (2°)

    // Largest angle whose lateral acceleration the front tyres hold (full lock when slow).
    [[nodiscard]] static double max_angle(double speed, double wheelbase, double grip_g, double lock, double margin);
    // The wheel's position after `delta`: out at 1/out_s per second, back at 1/back_s.
    [[nodiscard]] static double follow(double ratio, double input, double delta, double out_s, double back_s);
    // The front wheels' angle from the wheel's position, with counter-steer into a slide.
    [[nodiscard]] static double angle(double ratio, double slip, double limit, double lock, double counter);
};

}  // namespace game
