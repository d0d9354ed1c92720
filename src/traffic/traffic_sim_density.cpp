// TrafficSim: the daily traffic density and its peaks.
#include <array>
#include <cmath>
#include <span>

#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

struct DensityPoint {
    double h, d;
};
constexpr std::array<DensityPoint, 16> DENSITY_WEEKDAY = {{{0.0, 0.1}, {5.0, 0.06}, {6.0, 0.25}, {7.0, 0.6},
    {7.5, 1.0}, {9.0, 1.0}, {9.5, 0.6}, {12.0, 0.55}, {14.0, 0.55}, {16.0, 0.65}, {16.5, 1.0},
    {19.0, 1.0}, {19.5, 0.6}, {21.0, 0.4}, {23.0, 0.2}, {24.0, 0.1}}};
constexpr std::array<DensityPoint, 8> DENSITY_SATURDAY = {{{0.0, 0.15}, {6.0, 0.1}, {9.0, 0.35}, {11.0, 0.6},
    {17.0, 0.6}, {19.0, 0.5}, {22.0, 0.3}, {24.0, 0.15}}};
constexpr std::array<DensityPoint, 6> DENSITY_SUNDAY = {{{0.0, 0.15}, {8.0, 0.1}, {11.0, 0.35}, {18.0, 0.35},
    {21.0, 0.25}, {24.0, 0.15}}};

double blend(std::span<const DensityPoint> curve, double h) {
    for (size_t i = 0; i + 1 < curve.size(); ++i) {
        const DensityPoint a = curve[i], b = curve[i + 1];
        if (h >= a.h && h <= b.h) return b.h > a.h ? a.d + (b.d - a.d) * (h - a.h) / (b.h - a.h) : a.d;
    }
    return curve.back().d;
}

// In double, so that a budget landing on a half rounds as written rather than as stored.
double density_of(double h, int day) {
    h = std::fmod(h, 24.0);
    if (h < 0.0) h += 24.0;
    if (day == 6) return blend(DENSITY_SUNDAY, h);
    if (day == 5) return blend(DENSITY_SATURDAY, h);
    return blend(DENSITY_WEEKDAY, h);
}

}  // namespace

float TrafficSim::density(float h, int day) { return static_cast<float>(density_of(h, day)); }

bool TrafficSim::is_peak(float h, int day) { return day < 5 && density_of(h, day) >= 0.95; }

int TrafficSim::budget(std::string_view quality, float h, int day) {
    // A hair above, so that a product written as a half (170 × 0.35) is not lost below it.
    return static_cast<int>(std::lround(BUDGET[preset_index(quality)] * density_of(h, day) + 1e-9));
}

}  // namespace game
