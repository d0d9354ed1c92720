/*
 * Assembles the store-front shader from two source strings: declarations with the uniforms and
 * fascia colours, and a fragment body that branches on the vertex colour's red. The cuts at 0.25
 * and 0.75 lie midway between the part values 0, 0.5 and 1.
 */
#include "src/decor/superette_shader.h"

namespace game {

engine::render::ShaderCode SuperetteShader::code() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform sampler2D signs;
uniform float sign_rows;
uniform float glass_top;
uniform float has_signs;
vec3 fascia_colour(int i) {
    if (i == 0) return vec3(0.05, 0.32, 0.16);
    if (i == 1) return vec3(0.55, 0.05, 0.04);
    if (i == 2) return vec3(0.04, 0.12, 0.42);
    if (i == 3) return vec3(0.85, 0.45, 0.02);
    if (i == 4) return vec3(0.02, 0.02, 0.025);
    return vec3(0.75, 0.72, 0.66);
}
)";
    // Adding 0.5 before floor rounds to the nearest row or colour, so 3 / 8 = 0.375 comes back as
    // 3 despite float error. The literals 3.0 and 0.7 must follow FASCIA_BOTTOM and the fascia's
    // height.
    code.fragment = R"(
float part = COLOR.r;
if (part < 0.25) {
    float shade = 0.8 + 0.4 * INSTANCE_CUSTOM.z;
    ALBEDO = vec3(0.05, 0.07, 0.08) * shade;
    ROUGHNESS = 0.08;
    METALLIC = 0.2;
    // A lit shop inside, stronger low down.
    EMISSION = vec3(0.35, 0.32, 0.26) * 0.25 * (1.0 - clamp(UV.y / max(glass_top, 0.01), 0.0, 1.0));
} else if (part < 0.75) {
    vec3 base = fascia_colour(int(floor(INSTANCE_CUSTOM.y * 8.0 + 0.5)));
    float row = floor(INSTANCE_CUSTOM.x * 8.0 + 0.5);
    float rows = max(sign_rows, 1.0);
    float v = clamp((UV.y - 3.0) / 0.7, 0.0, 1.0);
    vec4 ink = texture(signs, vec2(UV.x, (row + 1.0 - v) / rows));
    float cover = ink.a * has_signs;
    ALBEDO = mix(base, ink.rgb, cover);
    EMISSION = ink.rgb * cover * 0.6;
    ROUGHNESS = 0.5;
} else {
    ALBEDO = vec3(0.12, 0.12, 0.13);
    ROUGHNESS = 0.6;
    METALLIC = 0.5;
}
)";
    return code;
}

}  // namespace game
