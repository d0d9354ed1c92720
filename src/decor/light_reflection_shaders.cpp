#include "src/decor/light_reflection_shaders.h"

namespace game {
namespace {

// The streak's model, as the reflections' own code states it.
constexpr const char* DECLARATIONS = R"(
uniform float max_distance;
uniform float level;
const float STREAK_COVER = 0.18;

float streak_abscissa(float d, float h, float e, float gap) {
    float lo = 0.0;
    float hi = d;
    for (int i = 0; i < 14; ++i) {
        float mid = 0.5 * (lo + hi);
        if (atan(h, mid) - atan(e, d - mid) > gap) lo = mid; else hi = mid;
    }
    return 0.5 * (lo + hi);
}

float streak_half_width(float d, float h, float e, float s) {
    float to_lamp = sqrt(h * h + s * s);
    float to_eye = sqrt(e * e + (d - s) * (d - s));
    float mean = 0.5 * (atan(h, s) + atan(e, d - s));
    return 1.3 * tan(STREAK_COVER) * 2.0 * sin(mean) / (1.0 / to_lamp + 1.0 / to_eye);
}

float streak_ggx(vec3 n, vec3 v, vec3 l, float roughness) {
    float nl = dot(n, l);
    float nv = dot(n, v);
    if (nl <= 0.0 || nv <= 0.0) return 0.0;
    float r = clamp(roughness, 0.12, 1.0);
    float a2 = r * r * r * r;
    vec3 hv = normalize(v + l);
    float nh = max(dot(n, hv), 0.0);
    float q = nh * nh * (a2 - 1.0) + 1.0;
    float dist = a2 / (PI * q * q);
    float vis = 0.5 / (nl * sqrt(nv * nv * (1.0 - a2) + a2) + nv * sqrt(nl * nl * (1.0 - a2) + a2));
    float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(v, hv), 0.0), 5.0);
    float tilt = sqrt(max(1.0 - nh * nh, 0.0)) / max(nh, 0.0001);
    float edge = tan(STREAK_COVER);
    return dist * vis * fresnel * nl * (1.0 - smoothstep(0.6 * edge, edge, tilt));
}
)";

// The quad's rows along the span from the lamp's end to the eye's, its sides at the outline's
// half width; the lamp's foot (UV2 and COLOR's alpha) and its faded colour go to the fragments.
constexpr const char* VERTEX = R"(
vec3 foot = (MODEL_MATRIX * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
vec3 eye = u_camera_time.xyz;
vec2 towards = eye.xz - foot.xz;
float d = max(length(towards), 0.05);
vec2 dir = towards / d;
float h = INSTANCE_CUSTOM.w;
float e = max(eye.y - foot.y, 0.05);
float s = mix(streak_abscissa(d, h, e, 2.0 * STREAK_COVER), streak_abscissa(d, h, e, -2.0 * STREAK_COVER),
              VERTEX.z + 0.5);
float w = streak_half_width(d, h, e, s);
vec2 p = dir * s + vec2(-dir.y, dir.x) * (VERTEX.x * 2.0) * w;
VERTEX = vec3(p.x, 0.03, p.y);
UV2 = foot.xz;
float fade = 1.0 - smoothstep(0.75 * max_distance, max_distance, d);
COLOR = vec4(INSTANCE_CUSTOM.rgb * fade * level, foot.y);
)";

// The wet road's highlight of the lamp at each point, laid over the road like light: the
// colour's strongest channel as coverage, soft towards the ends.
constexpr const char* FRAGMENT = R"(
vec3 lamp = vec3(UV2.x, COLOR.a + INSTANCE_CUSTOM.w, UV2.y);
vec3 to_lamp = lamp - WORLD_POSITION;
float glint = streak_ggx(vec3(0.0, 1.0, 0.0), normalize(u_camera_time.xyz - WORLD_POSITION), normalize(to_lamp), 0.2) /
              (dot(to_lamp, to_lamp) + 1.0);
vec3 light = COLOR.rgb * glint * 8.0;
float strongest = max(max(light.r, light.g), max(light.b, 1e-4));
float along = sqrt(sin(3.14159265 * clamp(UV.y, 0.0, 1.0)));
ALBEDO = light / strongest;
ALPHA = clamp(strongest, 0.0, 1.0) * along;
)";

engine::render::ShaderCode streak_code() {
    engine::render::ShaderCode code;
    code.declarations = DECLARATIONS;
    code.vertex = VERTEX;
    code.fragment = FRAGMENT;
    code.transparency = engine::render::Transparency::alpha_blend;
    code.cull = engine::render::CullMode::disabled;
    code.unshaded = true;
    return code;
}

}  // namespace

engine::render::ShaderCode LightReflectionShaders::plane() { return streak_code(); }

engine::render::ShaderCode LightReflectionShaders::screen() { return streak_code(); }

}  // namespace game
