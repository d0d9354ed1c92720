#pragma once
// DriveGrip: tyre grip of the ground and the weather, and the manoeuvring boost, as pure formulas.

#include <string_view>

#include "src/vehicles/ground_grip.h"

namespace game {

class DriveGrip {
public:
    static constexpr double DRY_BELOW = 0.15;  // wetness up to which the street counts as dry

    // Grip factor 0.2..1 of the surface at the wetness 0..1.
    [[nodiscard]] static double factor(const GroundGrip& table, std::string_view surface, double wetness);
    // Grip multiplier: `boost` up to the speed `full`, gone from `none` (m/s).
    [[nodiscard]] static double low_speed_boost(double speed, double boost, double full, double none);
};

}  // namespace game
