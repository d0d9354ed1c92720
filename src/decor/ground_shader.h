#pragma once
// The ground shader of roads, sidewalks, squares, paths and lawns. Each vertex's COLOR is the
// sRGB colour of the way or cover, its alpha the paving code of GroundSurfaces::vertex_code (the
// surface layer and the kind of ground; 1 for ground without a layer).
//
// Everything else comes from global parameters: the layered detail and normal textures
// "ground_pbr" and "ground_pbr_normal" (the eight layers stacked top to bottom) and their reach
// "ground_pbr_range" (detail distance, normal distance, relief), the fallen-leaf tiles
// "leaf_tiles" with "leaf_look" laid where the litter mask "leaf_litter" ("leaf_litter_rect")
// says trees stand, the wear map "road_wear_map" at "road_wear" on carriageways, and the lamp
// light map "lamp_light" ("lamp_light_rect") that lights the streets at night. Each part is off
// while its switch is 0, so an absent texture is never read.

#include "engine/render/material_settings.h"

namespace game {

class GroundShader {
public:
    // How strongly the lamp light map lights the ground it lies on.
    static constexpr float LAMP_GAIN = 2.2F;

    [[nodiscard]] static engine::render::ShaderCode code();
};

}  // namespace game
