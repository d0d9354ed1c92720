#pragma once
// The game's building style rules that the generator's building files are made to agree with:
// the typologies' floor heights, the heritage centre and the Île de Nantes. The game decides a
// building's look from these files by the same numbers, so a change here goes with one there.

#include <algorithm>
#include <cmath>

#include "tools/citygen/geometry.h"

namespace citygen::style {

enum class Typology { ANCIEN = 0, MODERNE = 1, MAISON = 2, INDUSTRIEL = 3, RECONSTRUCTION = 4 };

// Ground floor and upper floors, metres, by typology.
inline constexpr double GROUND_FLOOR[] = {4.2, 3.6, 2.9, 5.0, 4.0};
inline constexpr double UPPER_FLOOR[] = {3.3, 3.0, 2.7, 4.0, 2.9};

// The walls of `levels` storeys; 0 or 1 storey is the ground floor alone.
[[nodiscard]] inline double wall_height(Typology t, int levels) {
    const auto i = static_cast<int>(t);
    return GROUND_FLOOR[i] + std::max(levels - 1, 0) * UPPER_FLOOR[i];
}

inline constexpr LonLat HISTORIC_CENTER{-1.556, 47.2135};
inline constexpr double HERITAGE_RADIUS_M = 700.0;
inline constexpr double HERITAGE_SOUTH_LAT = 47.2122;

[[nodiscard]] inline bool in_heritage_centre(LonLat p) {
    const double dx = (p.lon - HISTORIC_CENTER.lon) * 75600.0;
    const double dy = (p.lat - HISTORIC_CENTER.lat) * 111320.0;
    return std::sqrt(dx * dx + dy * dy) < HERITAGE_RADIUS_M && p.lat > HERITAGE_SOUTH_LAT;
}

[[nodiscard]] inline bool on_island(LonLat p) {
    if (p.lat < 47.195 || p.lon < -1.585 || p.lon > -1.515) return false;
    return p.lon > -1.568 ? p.lat < 47.2088 : p.lat < 47.205;
}

}  // namespace citygen::style
