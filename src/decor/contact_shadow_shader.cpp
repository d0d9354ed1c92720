#include "src/decor/contact_shadow_shader.h"

namespace game {

engine::render::ShaderCode ContactShadowShader::code() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform float boost;
)";
    // The distance from the core's edge to the square's, 0 .. 1; a disc's core is its centre.
    code.fragment = R"(
vec2 q = abs(UV * 2.0 - 1.0);
float core = clamp(INSTANCE_CUSTOM.x, 0.0, 0.95);
float r = length(max(q - vec2(core), vec2(0.0))) / (1.0 - core);
float soft = 1.0 - smoothstep(0.0, 1.0, r);
ALBEDO = vec3(0.0);
ALPHA = clamp(INSTANCE_CUSTOM.y * boost * soft * soft, 0.0, 1.0);
)";
    code.transparency = engine::render::Transparency::alpha_blend;
    code.cull = engine::render::CullMode::disabled;
    code.unshaded = true;
    return code;
}

}  // namespace game
