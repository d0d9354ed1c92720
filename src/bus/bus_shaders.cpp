#include "src/bus/bus_shaders.h"

namespace game {

// The body: each vertex's tone (sRGB vertex colour) and the part it names in its first texture
// coordinate's u (the generator's bus parts): the door leaves (2, their glazing 14) swing out and
// slide along the side by their v's way as the doors open; the sign face (7, u across it about
// its number, v up) lights the line's code in amber segments; the lamps glow.
engine::render::ShaderCode BusShaders::body() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform float night;
instance uniform vec4 code;
instance uniform float door_open;
// The segments of "0123456789CEN", a top, b top right, c bottom right, d bottom, e bottom left,
// f top left, g middle.
const int BUS_SIGN_SEGMENTS[13] = int[13](63, 6, 91, 79, 102, 109, 125, 7, 127, 111, 57, 121, 55);
bool bus_sign_bar(vec2 c, float x0, float x1, float y0, float y1) { return c.x > x0 && c.x < x1 && c.y > y0 && c.y < y1; }
float bus_sign_lit(vec2 c, int m) {
    bool on = ((m & 1) != 0 && bus_sign_bar(c, 0.16, 0.84, 0.87, 1.0)) || ((m & 2) != 0 && bus_sign_bar(c, 0.74, 0.88, 0.52, 0.94))
        || ((m & 4) != 0 && bus_sign_bar(c, 0.74, 0.88, 0.06, 0.48)) || ((m & 8) != 0 && bus_sign_bar(c, 0.16, 0.84, 0.0, 0.13))
        || ((m & 16) != 0 && bus_sign_bar(c, 0.12, 0.26, 0.06, 0.48)) || ((m & 32) != 0 && bus_sign_bar(c, 0.12, 0.26, 0.52, 0.94))
        || ((m & 64) != 0 && bus_sign_bar(c, 0.16, 0.84, 0.435, 0.565));
    return on ? 1.0 : 0.0;
}
)";
    code.vertex = R"(
float part = floor(UV.x + 0.5);
if (part == 2.0 || part == 14.0) {
    VERTEX.x += 0.12 * min(3.0 * door_open, 1.0);
    VERTEX.z += UV.y * 0.62 * clamp(1.5 * door_open - 0.5, 0.0, 1.0);
}
)";
    code.fragment = R"(
float part = floor(UV.x + 0.5);
vec3 base = srgb_to_linear(COLOR.rgb);
vec3 glow = vec3(1.0, 0.9, 0.75) * 0.04 * clamp(night, 0.0, 1.0);
float rough = part == 1.0 || part == 5.0 || part == 14.0 ? 0.25 : part == 4.0 || part == 10.0 ? 0.85 : 0.45;
if (part == 7.0) {
    vec2 s = vec2((UV.x - 7.0) / 0.8 + 0.5, UV.y);
    float n = code.w;
    float cell = 0.12;
    float left = 0.5 - 0.5 * n * cell;
    float k = floor((s.x - left) / cell);
    float lit = 0.0;
    if (n > 0.5 && k >= 0.0 && k < n && s.y > 0.18 && s.y < 0.82) {
        int g = int((k < 0.5 ? code.x : (k < 1.5 ? code.y : code.z)) + 0.5);
        if (g >= 0 && g < 13) lit = bus_sign_lit(vec2(fract((s.x - left) / cell), (s.y - 0.18) / 0.64), BUS_SIGN_SEGMENTS[g]);
    }
    vec3 amber = vec3(1.0, 0.62, 0.12);
    base = mix(base, amber, lit);
    glow += amber * lit * (1.2 + 2.0 * clamp(night, 0.0, 1.0));
    rough = 0.3;
}
if (part == 8.0) glow += base * (0.4 + 2.0 * clamp(night, 0.0, 1.0));
if (part == 9.0) glow += base * (0.2 + 1.2 * clamp(night, 0.0, 1.0));
ALBEDO = base;
ROUGHNESS = rough;
EMISSION = glow;
)";
    return code;
}

engine::render::ShaderCode BusShaders::glass() {
    engine::render::ShaderCode code;
    code.declarations = "uniform float night;\n";
    code.fragment = R"(
ALBEDO = vec3(0.08, 0.1, 0.12);
ROUGHNESS = 0.1;
METALLIC = 0.2;
EMISSION = vec3(1.0, 0.9, 0.75) * 0.6 * clamp(night, 0.0, 1.0);
)";
    return code;
}

}  // namespace game
