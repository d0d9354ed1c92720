#pragma once
// LightCurve: a tuning aid beside the light tables. It follows a brightness index of the street
// (or of a covered sky) over a day at a fixed step of game time and measures, in photographic
// stops, the largest jump between two samples, which shows how smoothly dusk and dawn run. The
// game itself never calls it. Class-level and pure.

#include <functional>
#include <utility>
#include <vector>

#include "src/socle/contracts/game_date.h"

namespace game {

// One sample of a day curve.
struct LightSample {
    double hour = 0.0;
    double elevation = 0.0;  // degrees
    double index = 0.0;
};

class LightCurve {
public:
    static constexpr double W_SUN = 0.35;
    static constexpr double W_LAMP = 0.2;
    static constexpr double RISE_TOLERANCE = 0.02;  // stops

    // The exposure the day and night cycle gives the environment at h.
    [[nodiscard]] static double exposure(double h);
    // The share of the lamp light that reaches the ground for a cover without rain darkness.
    [[nodiscard]] static double lamp_ground(double h, double overcast);
    // Index of a street's on-screen brightness without rain darkness.
    [[nodiscard]] static double street_index(double h, double overcast = 0.0, double lamp = 1.0);
    [[nodiscard]] static double overcast_sky_index(double h);
    // Samples of `index` (of a sun height) from `from_hour` to `to_hour` of the local day.
    [[nodiscard]] static std::vector<LightSample> day_curve(GameDate date, const std::function<double(double)>& index,
                                                            double from_hour, double to_hour, double step_minutes = 10.0);
    // (stops, hour of the later sample) of the largest step; (0, 0) when none.
    [[nodiscard]] static std::pair<double, double> max_step(const std::vector<LightSample>& curve);
    // (stops, hour) of the largest rise above the first sample; (0, 0) when the curve only falls.
    [[nodiscard]] static std::pair<double, double> max_rise_above_start(const std::vector<LightSample>& curve);
    // log2(b / a) with values at or below 0 counted as 1e-6.
    [[nodiscard]] static double il_between(double a, double b);
};

}  // namespace game
