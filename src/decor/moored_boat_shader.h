#pragma once
// The "bateau" shader of the moored boats: each instance rolls about its long axis by up to
// "roll_deg" and heaves by up to "heave_m", on slow swells offset by its seed (custom z); the
// vertex alpha picks the paint: 1 the hull colour (custom x), 0.5 the cabin colour (custom y),
// 0 the colour painted in the model. Colours come packed as r × 65536 + g × 256 + b. With both
// parameters at 0 (the quay dressing) nothing moves.

#include "engine/render/material_settings.h"

namespace game {

class MooredBoatShader {
public:
    static constexpr float ROLL_DEG = 1.2F;  // the boats' material
    static constexpr float HEAVE_M = 0.04F;

    [[nodiscard]] static engine::render::ShaderCode code();
};

}  // namespace game
