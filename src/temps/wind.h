#pragma once
// Wind: the one wind of the city. Its strength follows the weather (a clear sky, a full cover,
// rain); its direction swings once per game day around the prevailing westerly. Both are
// published as the global shader parameters "wind_strength" and "wind_direction", only when
// they change. Class-level state, main thread only.

#include <glm/vec2.hpp>

namespace game {

class Wind {
public:
    static constexpr double PREVAILING_FROM = 250.0;  // degrees clockwise from north
    static constexpr double DAY_SWING = 25.0;         // degrees either way
    static constexpr double EPSILON = 0.01;           // the least change published again

    // 1 for a clear sky, 1.35 under a full cover, 1.95 in rain (showers count as rain).
    [[nodiscard]] static double strength_for(double cover, double rain);
    // The unit direction the wind blows toward on day of year `day` (its whole part), in the
    // ground plane: (east, along z with north at minus z).
    [[nodiscard]] static glm::dvec2 direction_for(double day);
    // Computes both and publishes what changed.
    static void apply(double cover, double rain, double day);

    // Last published values: -1 and (0, 0) before the first.
    [[nodiscard]] static double strength();
    [[nodiscard]] static glm::dvec2 direction();
    // Forgets what was published (tests).
    static void clear();
};

}  // namespace game
