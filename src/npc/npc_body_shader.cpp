/*
 * Builds the body's shader text: the fragment rounds UV.x to a part number and uses that part's
 * tint, or the vertex colour where the tint's alpha is zero. The blended variant adds an opacity
 * uniform and alpha blending.
 */
#include "src/npc/npc_body_shader.h"

namespace game {

engine::render::ShaderCode NpcBodyShader::code(bool blended) {
    engine::render::ShaderCode code;
    code.declarations = R"(
instance uniform vec4 tint_hair;
instance uniform vec4 tint_top;
instance uniform vec4 tint_bottom;
instance uniform vec4 tint_shoes;
)";
    code.fragment = R"(
float part = floor(UV.x + 0.5);
vec4 tint = part == 1.0 ? tint_hair : part == 2.0 ? tint_top : part == 3.0 ? tint_bottom : part == 4.0 ? tint_shoes : vec4(0.0);
ALBEDO = tint.a > 0.0 ? srgb_to_linear(tint.rgb) : COLOR.rgb;
ROUGHNESS = 0.9;
)";
    if (blended) {
        code.declarations += "uniform float fondu;\n";
        code.fragment += "ALPHA = fondu;\n";
        code.transparency = engine::render::Transparency::alpha_blend;
    }
    return code;
}

}  // namespace game
