#pragma once
// RainAtmosphere: how rain closes the distance fog in. Pure and class-level.

#include "engine/core/easing.h"

namespace game {

class RainAtmosphere {
public:
    static constexpr double FULL_RAIN = 1.6;
    static constexpr double FULL_FOG_SCALE = 0.3;
    // Factor on the fog's far distance: 1 without rain, easing down to 0.3 from rain 1.6 up.
    [[nodiscard]] static constexpr double fog_scale(double rain) {
        return engine::lerp(1.0, FULL_FOG_SCALE, engine::smoothstep(0.0, FULL_RAIN, rain));
    }
};

}  // namespace game
