#pragma once
// The "contact_shadow" shader: each instance is a flat square on the ground; its custom value's
// x is the shape (0 a round disc darkest at its centre; above 0 a rounded box whose inner share
// of that size is evenly dark, 0.55 for cars, the core share for furniture) and y its darkness.
// The patch is black, its opacity the darkness times "boost" (stronger under a diffuse sky),
// fading softly to nothing at the square's edge.

#include "engine/render/material_settings.h"

namespace game {

class ContactShadowShader {
public:
    [[nodiscard]] static engine::render::ShaderCode code();
};

}  // namespace game
