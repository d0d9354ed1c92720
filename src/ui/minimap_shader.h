#pragma once
// The minimap's map shader ("assets/shaders/minimap"): it draws the map index texture in the
// circle inscribed in the disk's square, heading-up about "center_texel", with the rim in the
// outer "border" share of the radius and the night tint by "night" (0 day, 1 night). Each texel's
// value is decoded in the shader ("pair_coverage_v1": two ground classes and the first one's
// coverage) and its class colours blended, and the four texels about a point are blended again,
// so the map stays smooth however far it is zoomed in. Outside the circle the square is clear.

#include <array>
#include <span>
#include <string_view>

#include "engine/render/canvas_draw_list.h"

namespace game {

class MinimapShader {
public:
    static constexpr std::string_view NAME = "assets/shaders/minimap";

    // Ground colours by class (docs/map_index.md), 0..1: by day, and by night.
    static constexpr std::array<std::array<float, 3>, 8> DAY{{
        {0.871f, 0.847f, 0.784f},  // 0 open ground
        {0.988f, 0.988f, 0.973f},  // 1 road
        {0.804f, 0.784f, 0.753f},  // 2 pavement and squares
        {0.690f, 0.643f, 0.588f},  // 3 building
        {0.463f, 0.667f, 0.839f},  // 4 water
        {0.659f, 0.800f, 0.549f},  // 5 park and greenery
        {0.627f, 0.596f, 0.627f},  // 6 railway
        {0.839f, 0.824f, 0.800f},  // 7 open-air car park
    }};
    // Streets stay the lightest at night, as under their lamps; water turns the darkest.
    static constexpr std::array<std::array<float, 3>, 8> NIGHT{{
        {0.200f, 0.216f, 0.275f},  // 0
        {0.545f, 0.541f, 0.490f},  // 1
        {0.290f, 0.294f, 0.337f},  // 2
        {0.145f, 0.149f, 0.200f},  // 3
        {0.071f, 0.122f, 0.227f},  // 4
        {0.133f, 0.200f, 0.169f},  // 5
        {0.180f, 0.169f, 0.212f},  // 6
        {0.275f, 0.278f, 0.314f},  // 7
    }};
    static constexpr std::array<float, 3> RIM_DAY{0.09f, 0.10f, 0.12f};
    static constexpr std::array<float, 3> RIM_NIGHT{0.03f, 0.035f, 0.05f};

    // "map_index" (the image), "border", "center_texel", "heading", "radius_texels", "night".
    [[nodiscard]] static std::span<const engine::render::CanvasShaderParam> params();
    // GLSL of the canvas's shaded triangles (engine::render::CanvasShader), the tables above in it.
    [[nodiscard]] static std::string_view fragment();
};

}  // namespace game
