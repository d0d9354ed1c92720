#include "src/vehicles/car_body_shader.h"

namespace game {

engine::render::ShaderCode CarBodyShader::code() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform vec4 paint_color;
uniform float lights_on;
uniform float brake_lamps;
uniform vec4 lamps;
)";
    // Roughness and metal of each part, by its number: paint, head lamp, tail lamp, glass,
    // tyre, trim, hub, reversing lamp. The lamps glow in the tones their own materials had; a
    // real car's lamps follow its own lamp state, the traffic's the night and each car's flag.
    code.fragment = R"(
float part = floor(UV.x + 0.5);
vec3 paint = paint_color.a > 0.0 ? paint_color.rgb : INSTANCE_CUSTOM.rgb;
ALBEDO = srgb_to_linear(part == 0.0 ? COLOR.rgb * paint : COLOR.rgb);
ROUGHNESS = part == 0.0 ? 0.35 : part == 1.0 ? 0.2 : part == 2.0 ? 0.3 : part == 3.0 ? 0.08 : part == 4.0 ? 0.9 : part == 5.0 ? 0.6 : part == 7.0 ? 0.2 : 0.4;
METALLIC = part == 0.0 ? 0.4 : part == 3.0 ? 0.3 : part == 6.0 ? 0.6 : (part <= 2.0 || part == 7.0) ? 0.1 : 0.0;
float head = max(lights_on, max(lamps.x, lamps.y));
float brake = max(brake_lamps * INSTANCE_CUSTOM.a, lamps.z);
EMISSION = part == 1.0 ? srgb_to_linear(vec3(1.0, 0.9, 0.7)) * head
         : part == 2.0 ? srgb_to_linear(vec3(0.8, 0.04, 0.02)) * max(head, brake)
         : part == 7.0 ? srgb_to_linear(vec3(1.0, 0.97, 0.92)) * lamps.w : vec3(0.0);
)";
    return code;
}

}  // namespace game
