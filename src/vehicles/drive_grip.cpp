/*
 * Turns a surface and a wetness into a grip factor, and fades a manoeuvring boost as speed rises.
 */
#include "src/vehicles/drive_grip.h"

#include <algorithm>

#include "src/vehicles/car_math.h"

namespace game {

using namespace car_math;

double DriveGrip::factor(const GroundGrip& table, std::string_view surface, double wetness) {
    const double dry = table.dry(surface);
    const double wet = std::clamp(inverse_lerp(DRY_BELOW, 1.0, wetness), 0.0, 1.0);
    // With rain 0.7 and a share of 0.5, full wetness removes 0.15 of the dry grip.
    const double loss = (1.0 - table.rain) * table.wet_share(surface);
    return std::clamp(dry * (1.0 - loss * wet), 0.2, 1.0);
}

double DriveGrip::low_speed_boost(double speed, double boost, double full, double none) {
    return lerp(boost, 1.0, smoothstep(full, none, speed));
}

}  // namespace game
