/*
 * Maps rain intensity and listener place to two gains; at 0.8 in a vehicle, loud is 0.6, giving
 * 0.21 and 0.6.
 */
#include "src/audio/rain_sound_rules.h"

#include "engine/core/easing.h"

namespace game {

std::pair<double, double> RainSoundRules::gains(double k, Place place) {
    // Written as a negation so that NaN is silent too.
    if (!(k > SILENT_BELOW)) return {0.0, 0.0};
    const double loud = 0.2 + 0.8 * engine::smoothstep(0.0, FULL, k);
    switch (place) {
        case Place::SHELTERED: return {SHELTERED_SHARE * loud, 0.0};
        case Place::VEHICLE: return {VEHICLE_SHARE * loud, loud};
        case Place::OUTSIDE: break;
    }
    return {loud, 0.0};
}

}  // namespace game
