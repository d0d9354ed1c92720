#pragma once
// The two shaders of the wet-street reflections: each lamp's quad is laid on the ground between
// the lamp's foot and the eye along the streak's outline (five rows), lit by the wet road's
// highlight of that lamp, faded towards "max_distance" and scaled by "level" (the dusk share).
// The plane shader draws the streak alone; the screen shader is the forward renderer's, which
// our renderer is not: it draws the same streak.

#include "engine/render/material_settings.h"

namespace game {

class LightReflectionShaders {
public:
    [[nodiscard]] static engine::render::ShaderCode plane();
    [[nodiscard]] static engine::render::ShaderCode screen();
};

}  // namespace game
