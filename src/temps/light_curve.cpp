// The light curve of a day: brightness indices by sun height and their steps in stops.

#include "src/temps/light_curve.h"

#include <algorithm>
#include <cmath>

#include "src/temps/light_tables.h"
#include "src/temps/night_ambiance.h"
#include "src/temps/sun_position.h"

namespace game {

double LightCurve::exposure(double h) { return NightAmbiance::exposure(LightTables::exposure_for(h), h); }

// Rain darkness is passed as 0. At h = 0 under a full cover the threshold is 1, the lamp level is
// (1 + 1 - 0) / 4.5 = 0.44, and the dusk share of 0.05 leaves about 0.022 for the ground.
double LightCurve::lamp_ground(double h, double overcast) {
    const double level = LightTables::lamp_level(h, LightTables::lights_threshold(overcast, 0.0));
    return level * NightAmbiance::dusk_light_share(h);
}

double LightCurve::street_index(double h, double overcast, double lamp) {
    // Night weight for the ambient light: 0 from the horizon up, 0.5 at -5 degrees, 1 from -10
    // down.
    const double night = std::clamp(-h / 10.0, 0.0, 1.0);
    const double ambient = LightTables::ambient_energy(h, overcast, 1.0, night);
    const double sun = LightTables::sun_energy(h, overcast);
    return exposure(h) * (ambient + W_SUN * sun + W_LAMP * lamp * lamp_ground(h, overcast));
}

double LightCurve::overcast_sky_index(double h) { return exposure(h) * LightTables::overcast_sky_level(h); }

std::vector<LightSample> LightCurve::day_curve(GameDate date, const std::function<double(double)>& index,
                                               double from_hour, double to_hour, double step_minutes) {
    std::vector<LightSample> out;
    // Written as a negated test so that a NaN step is refused along with zero and negative ones.
    if (!(step_minutes > 0.0) || !index) return out;
    // The loop includes both ends: 0 to 24 hours every 10 minutes gives 144 steps and 145 samples.
    // An end a step or more before the start gives none.
    const long steps = std::lround((to_hour - from_hour) * 60.0 / step_minutes);
    for (long i = 0; i <= steps; ++i) {
        const double hour = from_hour + static_cast<double>(i) * step_minutes / 60.0;
        const double h = SunPosition::horizontal_paris(date.year, date.month, date.day, hour).elevation;
        out.push_back({hour, h, index(h)});
    }
    return out;
}

std::pair<double, double> LightCurve::max_step(const std::vector<LightSample>& curve) {
    std::pair<double, double> best{0.0, 0.0};
    for (size_t i = 1; i < curve.size(); ++i) {
        const double stops = std::abs(il_between(curve[i - 1].index, curve[i].index));
        // Strict, so the first of equal steps is kept and a flat curve stays at (0, 0).
        if (stops > best.first) best = {stops, curve[i].hour};
    }
    return best;
}

std::pair<double, double> LightCurve::max_rise_above_start(const std::vector<LightSample>& curve) {
    std::pair<double, double> best{0.0, 0.0};
    for (size_t i = 1; i < curve.size(); ++i) {
        const double stops = il_between(curve.front().index, curve[i].index);
        if (stops > best.first) best = {stops, curve[i].hour};
    }
    return best;
}

// The floor keeps the logarithm finite: 1 to 2 gives +1 stop, 2 to 1 gives -1, and two black
// samples give 0.
double LightCurve::il_between(double a, double b) { return std::log2(std::max(b, 1e-6) / std::max(a, 1e-6)); }

}  // namespace game
