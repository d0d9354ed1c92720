#pragma once
// The "superette" shader of the store fronts. The vertex colour's red tells the part: 0 the
// glazing (dark, glossy, a little lighter or darker by the instance's seed), 0.5 the fascia
// face, 1 the frame. The fascia takes one of the six colours by the instance's custom y × 8 and,
// when "has_signs" is 1, the lettering of the atlas row custom x × 8 ("sign_rows" rows) over its
// 0.7 m height; v is the height in metres ("glass_top" tops the glazing).

#include "engine/render/material_settings.h"

namespace game {

class SuperetteShader {
public:
    [[nodiscard]] static engine::render::ShaderCode code();
};

}  // namespace game
