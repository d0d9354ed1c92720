#pragma once
// The rain's shaders. The drop: each particle's quad is turned about its velocity to face the
// eye, "streak" metres long and "drop_width" wide, never thinner than "min_px" pixels
// ("pixel_angle" is one pixel's height at 1 m) with its opacity spread over the widened streak,
// coloured "sky_light"; "near_cut" hides drops nearer than that, "near_fade_range" fades them in
// between its two distances. The refracting drop bends nothing on our renderer (custom shaders
// get no screen image): it draws the drop with a brighter rim. The splash: a short ring on the
// ground lit by "sky_light", fading with the particle. The veil: the open cylinder around the
// eye shaded with "color" × "intensity", densest towards the horizon, its streaks leaning by
// "tilt" over its "height".

#include "engine/render/material_settings.h"

namespace game {

class RainShaders {
public:
    [[nodiscard]] static engine::render::ShaderCode drop();
    [[nodiscard]] static engine::render::ShaderCode drop_refract();
    [[nodiscard]] static engine::render::ShaderCode splash();
    [[nodiscard]] static engine::render::ShaderCode veil();
};

}  // namespace game
