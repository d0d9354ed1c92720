/*
 * Works out the car's lengthwise accelerations from its handling profile. Drag is derived from
 * thrust at top speed, so changing power, launch cap or rolling also changes resistance at every
 * speed.
 */
#include "src/vehicles/drive_powertrain.h"

#include <algorithm>
#include <cmath>

#include "src/vehicles/car_math.h"

namespace game {

using namespace car_math;

double DrivePowertrain::thrust(const HandlingProfile& p, double along) {
    // The 0.1 floor avoids dividing by zero at rest. With a cap of 4 and 50 W/kg, power takes over
    // above 12.5 m/s.
    return std::min(p.launch_accel, p.power_per_kg / std::max(std::abs(along), 0.1));
}

double DrivePowertrain::drag_coefficient(const HandlingProfile& p) {
    const double top = p.top_speed_kmh / 3.6;
    if (top <= 0) return 0.0;
    // For 170 km/h, 50 W/kg and rolling 0.15: (1.059 - 0.15) / 47.2² gives about 0.00041.
    return std::max(thrust(p, top) - p.rolling, 0.0) / (top * top);
}

double DrivePowertrain::resistance(const HandlingProfile& p, double speed) {
    return (speed > 0.3 ? p.rolling : 0.0) + drag_coefficient(p) * speed * speed;
}

double DrivePowertrain::engine_brake(const HandlingProfile& p, double along) {
    return p.engine_brake * smoothstep(ENGINE_BRAKE_FROM, ENGINE_BRAKE_FULL, std::abs(along));
}

double DrivePowertrain::traction_limit(double push, double grip_g, double share, double aid) {
    if (aid == 0.0 || push == 0.0) return push;
    // The outer min stops the aid from raising the push: push 6, limit 5 and aid 0.8 give 5.2.
    return std::min(push, lerp(push, grip_g * G * share, std::clamp(aid, 0.0, 1.0)));
}

double DrivePowertrain::driven_share(DrivenWheels driven) {
    switch (driven) {
        case DrivenWheels::all: return 1.0;
        case DrivenWheels::rear: return 0.52;
        case DrivenWheels::front: break;
    }
    return 0.56;
}

double DrivePowertrain::braking(const HandlingProfile& p, double pedal, double steer_ratio, double relief) {
    return std::clamp(pedal, 0.0, 1.0) * p.brake_decel * (1.0 - std::clamp(relief, 0.0, 1.0) * std::abs(steer_ratio));
}

}  // namespace game
