#pragma once
// PitchMaterials: the season's tint of the grass of pitches and lawns. A stand-in: the street
// dressing's pitch materials (the grass, court and track surfaces of sports pitches) replace
// it, keeping these calls; until then no pitch is drawn and the tint is only kept.

#include <glm/vec3.hpp>

namespace game {

class PitchMaterials {
public:
    // Takes the season's grass tint k: the grass colours are multiplied by the colour halfway
    // between white and k. Safe from any thread.
    static void apply_grass_tint(glm::dvec3 k);
    // The factor on the grass colours now, white before the first tint.
    [[nodiscard]] static glm::dvec3 grass_factor();
    // From now on each new season of Season tints the grass (once for the run).
    static void follow_season();
    // Back to white (tests).
    static void clear();
};

}  // namespace game
