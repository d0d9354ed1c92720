#pragma once
// DriveControl: the pedal logic with automatic reverse. The brake pedal stops the car, then
// backs it; the accelerator stops a reversing car, then drives it forward.

namespace game {

struct PedalCommand {
    double engine = 0.0;    // -1..1, negative backs the car
    double brake = 0.0;     // 0..1, brake pedal strength
    bool reverse = false;   // reverse gear engaged
    bool braking = false;   // a pedal brakes this tick
    double throttle = 0.0;  // 0..1, the pedal that drives
};

class DriveControl {
public:
    static constexpr double SWITCH_SPEED = 1.1;          // m/s: below it a stop pedal changes gear
    static constexpr double REVERSE_FORCE = 0.35;        // share of thrust backing once under way
    static constexpr double REVERSE_LAUNCH = 1.5;        // m/s backward where that share is reached
    static constexpr double REVERSE_MAX_SPEED = 30.0 / 3.6;  // m/s backward
    static constexpr double REVERSE_TAPER = 1.5;         // m/s over which reverse thrust fades

    // Pedals 0..1, forward speed (m/s, along the car's +z), the gear engaged.
    [[nodiscard]] static PedalCommand command(double accel, double brake_in, double forward_speed, bool reverse);
    [[nodiscard]] static double reverse_force(double back);
    [[nodiscard]] static double reverse_taper(double back);
};

}  // namespace game
