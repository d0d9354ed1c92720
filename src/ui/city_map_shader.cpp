/*
 * Assembles the fragment source on first use: colour tables written out from the minimap's
 * palettes, then a fixed GLSL body that reads them by ground class. The parameter list names the
 * values that body uses, so the two must change together.
 */
#include "src/ui/city_map_shader.h"

#include <string>
#include <vector>

#include "engine/core/format.h"
#include "src/ui/minimap_shader.h"

namespace game {
namespace {

// Entry i is the colour of class i; eight entries cover every value of a 3-bit class. The last one
// closes the array instead of adding a comma.
std::string colours(const char* name, const std::array<std::array<float, 3>, 8>& table) {
    std::string text = engine::format("const vec3 %s[8] = vec3[8](", name);
    for (size_t i = 0; i < table.size(); ++i) {
        text += engine::format("vec3(%.3f, %.3f, %.3f)%s", table[i][0], table[i][1], table[i][2],
                               i + 1 < table.size() ? ", " : ");\n");
    }
    return text;
}

std::string build_fragment() {
    // The ground classes keep the minimap's colours: one city, one legend.
    std::string text = colours("GROUND_DAY", MinimapShader::DAY) + colours("GROUND_NIGHT", MinimapShader::NIGHT);
    // Value 138 is class a = 2, b = 1, q = 2, so a covers 0.75. The four neighbouring texels are
    // turned into colours before they are blended, because blending the packed values would yield
    // unrelated classes. The −0.5 in shade puts texel centres on whole numbers.
    text += R"(
// A texel's value holds class a (bits 0-2), class b (3-5) and a's coverage step q (6-7); a
// covers it all when a = b, else 0.5 + q * 0.125. Off the map: open ground.
vec3 ground(ivec2 t, ivec2 size) {
    if (any(lessThan(t, ivec2(0))) || any(greaterThanEqual(t, size))) return mix(GROUND_DAY[0], GROUND_NIGHT[0], night);
    int v = int(texelFetch(map_index, t, 0).r * 255.0 + 0.5);
    int a = v & 7;
    int b = (v >> 3) & 7;
    float share = a == b ? 1.0 : 0.5 + float(v >> 6) * 0.125;
    return mix(mix(GROUND_DAY[b], GROUND_DAY[a], share), mix(GROUND_NIGHT[b], GROUND_NIGHT[a], share), night);
}

vec4 shade(vec2 uv, vec4 color) {
    ivec2 size = textureSize(map_index, 0);
    vec2 at = center_texel + (uv * view_size - view_size * 0.5) * texels_per_pixel - 0.5;
    ivec2 t = ivec2(floor(at));
    vec2 f = at - floor(at);
    vec3 top = mix(ground(t, size), ground(t + ivec2(1, 0), size), f.x);
    vec3 bottom = mix(ground(t + ivec2(0, 1), size), ground(t + ivec2(1, 1), size), f.x);
    return vec4(mix(top, bottom, f.y), 1.0) * color;
}
)";
    return text;
}

}  // namespace

std::span<const engine::render::CanvasShaderParam> CityMapShader::params() {
    // Static, so the returned span stays valid; the same holds for the text in fragment().
    static const std::vector<engine::render::CanvasShaderParam> list{
        {"map_index", 0}, {"center_texel", 2}, {"view_size", 2}, {"texels_per_pixel", 1}, {"night", 1},
    };
    return list;
}

std::string_view CityMapShader::fragment() {
    static const std::string text = build_fragment();
    return text;
}

}  // namespace game
