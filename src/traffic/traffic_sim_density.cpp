// TrafficSim: the daily traffic density and its peaks.
#include <array>
#include <cmath>
#include <span>

#include "src/traffic/traffic_sim.h"

namespace game {

namespace {

struct DensityPoint {
    float h, d;
};
constexpr std::array<DensityPoint, 16> DENSITY_WEEKDAY = {{{0.0F, 0.1F}, {5.0F, 0.06F}, {6.0F, 0.25F}, {7.0F, 0.6F},
    {7.5F, 1.0F}, {9.0F, 1.0F}, {9.5F, 0.6F}, {12.0F, 0.55F}, {14.0F, 0.55F}, {16.0F, 0.65F}, {16.5F, 1.0F},
    {19.0F, 1.0F}, {19.5F, 0.6F}, {21.0F, 0.4F}, {23.0F, 0.2F}, {24.0F, 0.1F}}};
constexpr std::array<DensityPoint, 8> DENSITY_SATURDAY = {{{0.0F, 0.15F}, {6.0F, 0.1F}, {9.0F, 0.35F}, {11.0F, 0.6F},
    {17.0F, 0.6F}, {19.0F, 0.5F}, {22.0F, 0.3F}, {24.0F, 0.15F}}};
constexpr std::array<DensityPoint, 6> DENSITY_SUNDAY = {{{0.0F, 0.15F}, {8.0F, 0.1F}, {11.0F, 0.35F}, {18.0F, 0.35F},
    {21.0F, 0.25F}, {24.0F, 0.15F}}};

float blend(std::span<const DensityPoint> curve, float h) {
    for (size_t i = 0; i + 1 < curve.size(); ++i) {
        const DensityPoint a = curve[i], b = curve[i + 1];
        if (h >= a.h && h <= b.h) return b.h > a.h ? a.d + (b.d - a.d) * (h - a.h) / (b.h - a.h) : a.d;
    }
    return curve.back().d;
}

}  // namespace

float TrafficSim::density(float h, int day) {
    h = std::fmod(h, 24.0F);
    if (h < 0.0F) h += 24.0F;
    if (day == 6) return blend(DENSITY_SUNDAY, h);
    if (day == 5) return blend(DENSITY_SATURDAY, h);
    return blend(DENSITY_WEEKDAY, h);
}

bool TrafficSim::is_peak(float h, int day) { return day < 5 && density(h, day) >= 0.95F; }

}  // namespace game
