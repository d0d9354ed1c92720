// The light tables: lookups and the light of the sun, the sky and the lamps by sun height.

#include "src/temps/light_tables.h"

#include <algorithm>

#include "engine/core/easing.h"
#include "src/temps/night_ambiance.h"

namespace game {
namespace {

// Needs keys in ascending order of `at`. For the sun energy at h = 5, the keys at 4 and 6 give k =
// 0.5, so 0.47 + 0.40 * 0.5 = 0.67.
template <class T>
T lookup(double h, std::span<const LightKey<T>> keys) {
    if (keys.empty()) return T{};
    if (h <= keys.front().at) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        // The key before the first one at or above h lies strictly below h, so the divisor is
        // never zero.
        if (keys[i].at >= h) {
            const double k = (h - keys[i - 1].at) / (keys[i].at - keys[i - 1].at);
            return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * k;
        }
    }
    return keys.back().value;
}

}  // namespace

double LightTables::by_elevation(double h, std::span<const LightValueKey> keys) { return lookup(h, keys); }

glm::dvec3 LightTables::by_elevation(double h, std::span<const LightColorKey> keys) { return lookup(h, keys); }

// The dusk table also reaches 2.0 at 1 degree, so the exposure does not jump at the switch.
double LightTables::exposure_for(double h) {
    return h >= 1.0 ? EXPOSURE_DAY : by_elevation(h, EXPOSURE_DUSK);
}

double LightTables::dusk_overcast(double h) {
    return engine::smoothstep(2.0, -1.0, h) * (1.0 - engine::smoothstep(-4.0, -7.0, h));
}

double LightTables::lights_threshold(double overcast, double rain_sky) {
    return engine::lerp(LIGHTS_ON_ELEVATION,
                        engine::lerp(LIGHTS_ON_ELEVATION_OVERCAST, LIGHTS_ON_ELEVATION_RAIN, rain_sky), overcast);
}

// With a threshold of -1.5: 0 at -0.5, (-0.5 + 2.75) / 4.5 = 0.5 at -2.75, and 1 at -5.
double LightTables::lamp_level(double h, double threshold) {
    return std::clamp((threshold + 1.0 - h) / LIGHTS_FADE, 0.0, 1.0);
}

double LightTables::sun_energy(double h, double overcast) {
    return std::max(by_elevation(h, SUN_ENERGY), 0.0) * engine::lerp(1.0, OVERCAST_DIRECT, overcast);
}

double LightTables::ambient_energy(double h, double overcast, double dry, double night) {
    const double dry_gain =
        engine::lerp(OVERCAST_AMBIENT_GAIN * 0.75, OVERCAST_AMBIENT_GAIN, engine::smoothstep(1.0, 8.0, h));
    // Rain (dry below 1) or night pulls the gain of a cover towards 1.25. A full dry cover by day
    // at h = 10 gives 0.41 * 1.7 = 0.697.
    const double cover_gain = engine::lerp(1.25, dry_gain, dry * (1.0 - night));
    const double energy = by_elevation(h, AMBIENT_ENERGY) * engine::lerp(1.0, cover_gain, overcast);
    return NightAmbiance::ambient_energy(energy, h);
}

double LightTables::overcast_sky_level(double h) { return by_elevation(h, OVERCAST_SKY_LEVEL); }

}  // namespace game
