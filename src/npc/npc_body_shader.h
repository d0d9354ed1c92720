#pragma once
// NpcBodyShader: how a pedestrian's body is drawn. The body is one surface whose vertices name
// their part in their first texture coordinate's u (0 skin, 1 hair, 2 top, 3 bottom, 4 shoes)
// and carry the silhouette's own colours. The object's "tint_hair", "tint_top", "tint_bottom"
// and "tint_shoes" (sRGB; alpha 0: none) replace the colour of their part; the skin keeps the
// model's. The blended twin fades the whole body by its "fondu" (0 to 1). Depends on the
// renderer's headers alone, so that the street benchmark draws the bodies as the game does.

#include "engine/render/material_settings.h"

namespace game {

struct NpcBodyShader {
    [[nodiscard]] static engine::render::ShaderCode code(bool blended);
};

}  // namespace game
