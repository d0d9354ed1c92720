#pragma once
// The three façade shaders of the buildings' one material (see WallMaterials for what they
// read per vertex). Every variant turns the façade values into storeys from the packed floor
// heights, rows of windows in bays fitted to the edge, shop fronts on the edge's range (lit
// by the greater of the global "shop_lights" and the material's "shop_light", their signs by
// "sign_light", darkened at street level by "wear"), and draws a roof in its covering, read
// from the colour's alpha. "complet" adds the style's treatment (stone courses, brick bond,
// cladding, curtain walls), the detail and normal textures up to "material_distance" and
// "normal_distance", and recessed windows in parallax up to "parallax_distance"; "allege" keeps
// the treatment and the detail texture only; "minimal" draws the openings in flat colours.

#include "engine/render/material_settings.h"

namespace game {

class FacadeShaders {
public:
    [[nodiscard]] static engine::render::ShaderCode complet();
    [[nodiscard]] static engine::render::ShaderCode allege();
    [[nodiscard]] static engine::render::ShaderCode minimal();
};

}  // namespace game
