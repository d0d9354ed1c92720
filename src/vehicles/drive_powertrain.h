#pragma once
// DrivePowertrain: thrust, drag and braking of the handling model, as pure formulas.
// Speeds in m/s, accelerations in m/s².

#include "src/vehicles/handling_profile.h"

namespace game {

class DrivePowertrain {
public:
    static constexpr double ENGINE_BRAKE_FROM = 2.0;  // m/s
    static constexpr double ENGINE_BRAKE_FULL = 8.0;  // m/s

    // Thrust per kilogram at full throttle: the launch cap, then power over speed.
    [[nodiscard]] static double thrust(const HandlingProfile& p, double along);
    // Drag coefficient that makes thrust and resistance meet at the top speed.
    [[nodiscard]] static double drag_coefficient(const HandlingProfile& p);
    // Rolling resistance (above 0.3 m/s) plus drag, per kilogram.
    [[nodiscard]] static double resistance(const HandlingProfile& p, double speed);
    // Engine braking per kilogram with the throttle released.
    [[nodiscard]] static double engine_brake(const HandlingProfile& p, double along);
    // Traction control: the push the driven tyres can hold, by the aid's strength.
    [[nodiscard]] static double traction_limit(double push, double grip_g, double share, double aid);
    // Share of the car's weight on the driven wheels.
    [[nodiscard]] static double driven_share(DrivenWheels driven);
    // Deceleration of the brake pedal, relieved while steering.
    [[nodiscard]] static double braking(const HandlingProfile& p, double pedal, double steer_ratio, double relief);
};

}  // namespace game
