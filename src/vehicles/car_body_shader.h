#pragma once
// CarBodyShader: how a generated car body is drawn at its near, middle and far levels. The
// body is one surface whose vertices name their part in their first texture coordinate's u
// (`CarBodyShader::Part`) and carry that part's own tone (sRGB; white on the paint). The paint
// takes the material's "paint_color" (sRGB, alpha 1) on one real car, else the instance's
// custom colour (rgb) on instanced cars; "lights_on" (0 to 1) lights the head and tail lamps,
// and where "brake_lamps" is 1 the instance's custom alpha lights the tail lamps as brake
// lamps; "lamps" (head left, head right, brake, reverse, each 0 or 1, as a real car's lamps give
// them) lights a real car's levels' lamps, reversing lamps included. One draw call a car level,
// whatever its paint. Depends on the renderer's headers
// alone, so that the street benchmark draws the cars as the game does.

#include "engine/render/material_settings.h"

namespace game {

struct CarBodyShader {
    // The part a body vertex names (its u, rounded).
    enum Part { PAINT = 0, HEAD_LAMP = 1, TAIL_LAMP = 2, GLASS = 3, TYRE = 4, TRIM = 5, HUB = 6, REVERSE_LAMP = 7 };

    [[nodiscard]] static engine::render::ShaderCode code();
};

}  // namespace game
