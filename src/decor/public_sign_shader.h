#pragma once
// The "public_sign" shader: the glyph atlas "glyphs" gives each letter's coverage; the text
// colour (vertex colour, emission in alpha) is laid over the background (custom, emission in
// w) by that coverage times the text opacity (uv2 y); the background shows with its opacity
// (uv2 x). Signs fade out over the last fifth of "fade_end" metres from the eye.

#include "engine/render/material_settings.h"

namespace game {

class PublicSignShader {
public:
    [[nodiscard]] static engine::render::ShaderCode code();
};

}  // namespace game
