#pragma once
// The city map's shader ("assets/shaders/city_map"): the map index texture over the whole
// screen, north up and unturned. Screen pixel p shows the texel "center_texel" + (p −
// "view_size" / 2) × "texels_per_pixel", so that world points placed by the map's own
// conversions lie on their ground. Each texel's two classes are blended by their coverage in
// the minimap's colours, and darkened by "night" (0 day, 1 night) the same way.

#include <span>
#include <string_view>

#include "engine/render/canvas_draw_list.h"

namespace game {

class CityMapShader {
public:
    static constexpr std::string_view NAME = "assets/shaders/city_map";

    // "map_index" (the image), "center_texel", "view_size", "texels_per_pixel", "night".
    [[nodiscard]] static std::span<const engine::render::CanvasShaderParam> params();
    // GLSL of the canvas's shaded triangles (engine::render::CanvasShader).
    [[nodiscard]] static std::string_view fragment();
};

}  // namespace game
