#include "src/bus/bus_shaders.h"

namespace game {

engine::render::ShaderCode BusShaders::body() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform float night;
instance uniform vec4 code;
instance uniform float door_open;
)";
    // The box models have no door leaves and no sign face yet: "code" and "door_open" reach
    // the shader but draw nothing.
    code.fragment = R"(
ALBEDO = vec3(0.82, 0.84, 0.86);
ROUGHNESS = 0.45;
EMISSION = vec3(1.0, 0.9, 0.75) * 0.04 * clamp(night, 0.0, 1.0);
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
