#pragma once
// LightTables: the light of the city as a function of the sun's height (degrees, negative below
// the horizon) and of two weather values, the cloud cover and the rain darkness of the sky: the
// direct sun energy, the ambient energy, the tonemap exposure, the brightness of a covered sky
// and when the street lamps come on. Constant tables and pure class-level functions; the night
// tuning (NightAmbiance) adjusts the ambient energy after dark.

#include <array>
#include <span>

#include <glm/vec3.hpp>

namespace game {

// A key of a light table: the sun's height (or the hour, for the window tables) and the value.
template <class T>
struct LightKey {
    double at = 0.0;
    T value{};
};

using LightValueKey = LightKey<double>;
using LightColorKey = LightKey<glm::dvec3>;

class LightTables {
public:
    static constexpr std::array<LightValueKey, 9> SUN_ENERGY = {{
        {-1.0, 0.0}, {0.0, 0.08}, {1.0, 0.17}, {2.0, 0.22}, {4.0, 0.47}, {6.0, 0.87}, {10.0, 1.36}, {15.0, 1.6},
        {35.0, 1.95},
    }};
    static constexpr std::array<LightValueKey, 11> AMBIENT_ENERGY = {{
        {-19.0, 0.035}, {-16.0, 0.048}, {-13.0, 0.07}, {-10.0, 0.1}, {-7.0, 0.148}, {-4.0, 0.21}, {-2.0, 0.28},
        {0.0, 0.335}, {3.0, 0.4}, {10.0, 0.41}, {30.0, 0.48},
    }};
    // Not monotonic: dusk is exposed brighter than the day.
    static constexpr std::array<LightValueKey, 7> EXPOSURE_DUSK = {{
        {-18.0, 1.7}, {-14.0, 1.74}, {-12.0, 1.81}, {-8.0, 2.04}, {-4.0, 2.39}, {-1.0, 2.21}, {1.0, 2.0},
    }};
    static constexpr std::array<LightValueKey, 13> OVERCAST_SKY_LEVEL = {{
        {-19.0, 0.126}, {-17.5, 0.126}, {-15.0, 0.155}, {-12.0, 0.193}, {-9.0, 0.231}, {-6.0, 0.27}, {-3.0, 0.336},
        {-1.0, 0.424}, {1.0, 0.56}, {4.0, 0.733}, {8.0, 1.049}, {12.0, 1.5}, {20.0, 1.6},
    }};

    static constexpr double OVERCAST_DIRECT = 0.18;        // share of the direct sun left under a full cover
    static constexpr double OVERCAST_AMBIENT_GAIN = 1.7;   // ambient gain under a full dry cover by day
    static constexpr double EXPOSURE_DAY = 2.0;
    static constexpr double EXPOSURE_NIGHT = 1.7;
    static constexpr double LIGHTS_ON_ELEVATION = -1.5;
    static constexpr double LIGHTS_ON_ELEVATION_OVERCAST = 1.0;
    static constexpr double LIGHTS_ON_ELEVATION_RAIN = 3.0;
    static constexpr double LIGHTS_FADE = 4.5;

    // The table's value at h: linear between keys, held at both ends.
    [[nodiscard]] static double by_elevation(double h, std::span<const LightValueKey> keys);
    [[nodiscard]] static glm::dvec3 by_elevation(double h, std::span<const LightColorKey> keys);

    // Exposure before the night tuning: EXPOSURE_DAY from 1 degree up, else the dusk table.
    [[nodiscard]] static double exposure_for(double h);
    // Weight of the dusk tint of a covered sky: 0 above 2 degrees, 1 from -1 to -4, 0 below -7.
    [[nodiscard]] static double dusk_overcast(double h);
    // The sun's height below which the street lamps are on: -1.5 under a clear sky, 1 under a
    // full dry cover, 3 under a full cover with a rain sky.
    [[nodiscard]] static double lights_threshold(double overcast, double rain_sky);
    // How lit the lamps are: 0 one degree above the threshold, 1 at 3.5 degrees below it.
    [[nodiscard]] static double lamp_level(double h, double threshold);
    // Direct sun energy under the cover, never negative.
    [[nodiscard]] static double sun_energy(double h, double overcast);
    // Ambient energy: the clear-sky table raised by the cover, then tuned for the night.
    [[nodiscard]] static double ambient_energy(double h, double overcast, double dry, double night);
    [[nodiscard]] static double overcast_sky_level(double h);
};

}  // namespace game
