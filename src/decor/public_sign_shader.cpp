/*
 * Gives the engine the sign shader's source as strings, with scissored transparency and both faces
 * drawn.
 */
#include "src/decor/public_sign_shader.h"

namespace game {

engine::render::ShaderCode PublicSignShader::code() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform sampler2D glyphs;
uniform float fade_end;
)";
    // The max keeps smoothstep's two edges apart when fade_end is 0.
    code.fragment = R"(
float cover = texture(glyphs, UV).a * UV2.y;
float alpha = max(cover, UV2.x);
float dist = length(u_camera_time.xyz - WORLD_POSITION);
float fade = 1.0 - smoothstep(fade_end * 0.8, max(fade_end, 0.001), dist);
ALBEDO = mix(CUSTOM0.rgb, COLOR.rgb, cover);
EMISSION = COLOR.rgb * COLOR.a * cover + CUSTOM0.rgb * CUSTOM0.a * (1.0 - cover);
ALPHA = alpha * fade;
ROUGHNESS = 0.6;
)";
    code.transparency = engine::render::Transparency::alpha_scissor;
    // With fade_end at 120 the fade runs from 96 m to 120 m, but ALPHA under 0.5 is cut, so an
    // opaque sign vanishes near 108 m.
    code.alpha_scissor_threshold = 0.5F;
    code.cull = engine::render::CullMode::disabled;
    return code;
}

}  // namespace game
