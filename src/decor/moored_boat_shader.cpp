/*
 * Builds the source of the boats' shader, whose vertex part moves the hull and whose fragment part
 * picks its paint.
 */
#include "src/decor/moored_boat_shader.h"

namespace game {

engine::render::ShaderCode MooredBoatShader::code() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform float roll_deg;
uniform float heave_m;
vec3 unpack_colour(float c) {
    float r = floor(c / 65536.0);
    float g = floor((c - r * 65536.0) / 256.0);
    float b = c - r * 65536.0 - g * 256.0;
    return pow(vec3(r, g, b) / 255.0, vec3(2.2));
}
)";
    // The seed shifts the roll by up to a full turn and the heave by up to half a turn, so boats
    // with different seeds rock out of step.
    code.vertex = R"(
float seed = INSTANCE_CUSTOM.z;
float roll = radians(roll_deg) * sin(TIME * 0.7 + seed * 6.2831);
float c = cos(roll);
float s = sin(roll);
VERTEX.xy = vec2(c * VERTEX.x - s * VERTEX.y, s * VERTEX.x + c * VERTEX.y);
NORMAL.xy = vec2(c * NORMAL.x - s * NORMAL.y, s * NORMAL.x + c * NORMAL.y);
VERTEX.y += heave_m * sin(TIME * 0.45 + seed * 3.1416);
)";
    // The limits lie midway between the painted alphas 0, 0.5 and 1, which tolerates small errors.
    code.fragment = R"(
vec3 paint = COLOR.rgb;
if (COLOR.a > 0.75) paint = unpack_colour(INSTANCE_CUSTOM.x);
else if (COLOR.a > 0.25) paint = unpack_colour(INSTANCE_CUSTOM.y);
ALBEDO = paint;
ROUGHNESS = 0.7;
)";
    return code;
}

}  // namespace game
