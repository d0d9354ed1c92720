/*
 * Finds a quality preset by name in a fixed table and mixes two neighbouring drop styles, field by
 * field, for a given rain intensity.
 */
#include "src/temps/rain_levels.h"

#include <algorithm>

#include "engine/core/easing.h"

namespace game {
namespace {

DropStyle blend(const DropStyle& a, const DropStyle& b, double t) {
    return {engine::lerp(a.speed, b.speed, t), engine::lerp(a.streak, b.streak, t), engine::lerp(a.width, b.width, t),
            engine::lerp(a.opacity, b.opacity, t)};
}

}  // namespace

const RainLevel& RainLevels::level(std::string_view preset) {
    for (const RainLevel& l : LEVELS) {
        if (l.name == preset) return l;
    }
    // Picked by position: index 3 has to remain the "moyen" row if the table changes.
    return LEVELS[3];
}

DropStyle RainLevels::drop_style(double k) {
    // Both branches give PLUIE at k = 1.0, so the look does not jump there; k = 1.3 is halfway to
    // AVERSE, a speed of 9.0 m/s.
    if (k <= 1.0) return blend(BRUINE, PLUIE, engine::smoothstep(0.25, 1.0, k));
    return blend(PLUIE, AVERSE, std::clamp((k - 1.0) / 0.6, 0.0, 1.0));
}

}  // namespace game
