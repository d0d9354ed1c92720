/*
 * Produces the GLSL that paints the minimap and the list of parameters it reads. The colour tables
 * are written out as shader constants ahead of a fixed GLSL body, so the header stays the one
 * place to change a colour. Both results are built on first use and kept in static storage, so the
 * views handed out remain valid.
 */
#include "src/ui/minimap_shader.h"

#include <string>
#include <vector>

#include "engine/core/format.h"

namespace game {
namespace {

// Three decimals match the tables' precision; a finer value would be rounded here. The last entry
// closes the array instead of adding a comma.
std::string table(const char* name, const std::array<std::array<float, 3>, 8>& colours) {
    std::string text = engine::format("const vec3 %s[8] = vec3[8](", name);
    for (size_t i = 0; i < colours.size(); ++i) {
        text += engine::format("vec3(%.3f, %.3f, %.3f)%s", colours[i][0], colours[i][1], colours[i][2],
                               i + 1 < colours.size() ? ", " : ");\n");
    }
    return text;
}

std::string vec3_of(const std::array<float, 3>& c) { return engine::format("vec3(%.3f, %.3f, %.3f)", c[0], c[1], c[2]); }

std::string build_fragment() {
    std::string text = table("DAY", MinimapShader::DAY) + table("NIGHT", MinimapShader::NIGHT);
    text += "const vec3 RIM_DAY = " + vec3_of(MinimapShader::RIM_DAY) + ";\n";
    text += "const vec3 RIM_NIGHT = " + vec3_of(MinimapShader::RIM_NIGHT) + ";\n";
    // The constants above must precede this body, which uses them by name. As an example of the
    // decoding, v = 138 gives a = 2, b = 1 and q = 2, so coverage is 0.75: three quarters
    // pavement, one quarter road. Subtracting 0.5 in shade() makes a texel's centre show that
    // texel unblended, and the 1e-4 floor on the edge keeps the two smoothstep limits apart.
    text += R"(
// One texel's colour: its value v holds class a (bits 0-2), class b (3-5) and a's coverage step
// q (6-7); a covers all of it when a = b, else 0.5 + q * 0.125. Beyond the map: open ground.
vec3 texel_colour(ivec2 t) {
    ivec2 size = textureSize(map_index, 0);
    vec3 day = DAY[0];
    vec3 dark = NIGHT[0];
    if (t.x >= 0 && t.y >= 0 && t.x < size.x && t.y < size.y) {
        int v = int(texelFetch(map_index, t, 0).r * 255.0 + 0.5);
        int a = v & 7;
        int b = (v >> 3) & 7;
        float coverage = a == b ? 1.0 : 0.5 + float(v >> 6) * 0.125;
        day = mix(DAY[b], DAY[a], coverage);
        dark = mix(NIGHT[b], NIGHT[a], coverage);
    }
    return mix(day, dark, night);
}

vec4 shade(vec2 uv, vec4 color) {
    vec2 u = uv * 2.0 - 1.0;  // units of the radius, y down
    float d = length(u);
    float edge = max(fwidth(d), 1e-4);
    float inside = 1.0 - smoothstep(1.0 - edge, 1.0, d);
    if (inside <= 0.0) return vec4(0.0);
    // The point at u shows the texel at the centre + (u turned by +heading) * the radius.
    float c = cos(heading);
    float s = sin(heading);
    vec2 at = center_texel + vec2(u.x * c - u.y * s, u.x * s + u.y * c) * radius_texels - 0.5;
    ivec2 t = ivec2(floor(at));
    vec2 f = at - floor(at);
    vec3 map = mix(mix(texel_colour(t), texel_colour(t + ivec2(1, 0)), f.x),
                   mix(texel_colour(t + ivec2(0, 1)), texel_colour(t + ivec2(1, 1)), f.x), f.y);
    float rim = smoothstep(1.0 - border - edge, 1.0 - border, d);
    vec3 rgb = mix(map, mix(RIM_DAY, RIM_NIGHT, night), rim);
    return vec4(rgb, inside) * color;
}
)";
    return text;
}

}  // namespace

// The names must match those the GLSL body reads. The number is the count of float components, 0
// marking the image.
std::span<const engine::render::CanvasShaderParam> MinimapShader::params() {
    static const std::vector<engine::render::CanvasShaderParam> list{
        {"map_index", 0}, {"border", 1}, {"center_texel", 2}, {"heading", 1}, {"radius_texels", 1}, {"night", 1},
    };
    return list;
}

std::string_view MinimapShader::fragment() {
    static const std::string text = build_fragment();
    return text;
}

}  // namespace game
