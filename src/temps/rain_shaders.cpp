/*
 * Assembles the shader sources of the drops, the splash and the veil from text pieces that share
 * one set of render states. Both drop variants use the same declarations, vertex code and fragment
 * head, and differ in the fragment tail appended to it. The vertex code passes the eye distance in
 * UV2.x and the opacity share in UV2.y, which the head turns into the local variable "a" for the
 * tail to use.
 */
#include "src/temps/rain_shaders.h"

#include <string>

namespace game {
namespace {

constexpr const char* DROP_DECLARATIONS = R"(
uniform float streak;
uniform float drop_width;
uniform float opacity;
uniform vec3 sky_light;
uniform float pixel_angle;
uniform float min_px;
uniform float near_cut;
uniform vec2 near_fade_range;
)";

// The quad (x and y from -0.5 to 0.5) laid along the particle's y axis (its velocity) and
// turned about it towards the eye; its distance and its opacity share go to the fragments.
constexpr const char* DROP_VERTEX = R"(
mat3 axes = mat3(MODEL_MATRIX);
vec3 center = MODEL_MATRIX[3].xyz;
float s2 = dot(axes[1], axes[1]);
if (s2 < 1e-12) {
    VERTEX = vec3(0.0);
    UV2 = vec2(0.0);
} else {
    vec3 along = axes[1] / sqrt(s2);
    vec3 to_eye = u_camera_time.xyz - center;
    float dist = max(length(to_eye), 1e-3);
    vec3 side = cross(along, to_eye);
    float side_len = length(side);
    side = side_len > 1e-5 ? side / side_len : vec3(1.0, 0.0, 0.0);
    float least = max(min_px, 1.0) * pixel_angle * dist;
    float width = max(drop_width, least);
    vec3 world = center + side * (VERTEX.x * width) + along * (VERTEX.y * streak);
    VERTEX = transpose(axes) * (world - center) / s2;
    UV2 = vec2(dist, drop_width / max(width, 1e-6));
}
)";

// "across" runs from 0 on the streak's centre line to 1 at its edges, and the sine tapers both
// ends. The two guards let a zero "near_cut" or an empty fade range switch that fade off, and keep
// smoothstep from getting equal edges, for which GLSL defines no result.
constexpr const char* DROP_FRAGMENT_HEAD = R"(
float across = abs(UV.x - 0.5) * 2.0;
float core = 1.0 - smoothstep(0.35, 1.0, across);
float ends = sqrt(sin(3.14159265 * clamp(UV.y, 0.0, 1.0)));
float a = opacity * UV2.y * core * ends * COLOR.a;
if (near_cut > 0.0) a *= smoothstep(near_cut * 0.85, near_cut, UV2.x);
if (near_fade_range.y > near_fade_range.x) a *= smoothstep(near_fade_range.x, near_fade_range.y, UV2.x);
)";

constexpr const char* DROP_FRAGMENT_PLAIN = R"(
ALBEDO = sky_light;
ALPHA = clamp(a, 0.0, 1.0);
)";

// Must follow the head, which declares "across" and "a". From the centre line to the rim, the
// light factor goes from 1.0 to 1.5 and the opacity factor from 0.8 to 1.2, hence the clamp.
constexpr const char* DROP_FRAGMENT_REFRACT = R"(
float rim = smoothstep(0.4, 0.9, across);
ALBEDO = sky_light * (1.0 + 0.5 * rim);
ALPHA = clamp(a * (0.8 + 0.4 * rim), 0.0, 1.0);
)";

constexpr const char* SPLASH_DECLARATIONS = R"(
uniform vec3 sky_light;
)";

constexpr const char* SPLASH_FRAGMENT = R"(
float r = length(UV - vec2(0.5)) * 2.0;
float ring = smoothstep(1.0, 0.75, r) * smoothstep(0.25, 0.6, r);
ALBEDO = sky_light * 1.1;
ALPHA = clamp(0.65 * ring * COLOR.a, 0.0, 1.0);
)";

constexpr const char* VEIL_DECLARATIONS = R"(
uniform vec3 color;
uniform float intensity;
uniform float tilt;
uniform float height;
)";

// Squaring "level" thins the veil quickly away from the horizon: VIEW.y = 0.5 leaves a quarter of
// the intensity. The product of sines keeps "streaks" between 0.6 and 1.0, so the pattern never
// opens a hole in the veil.
constexpr const char* VEIL_FRAGMENT = R"(
float level = 1.0 - abs(VIEW.y);
float y = UV.y * height;
float lane = UV.x * 480.0 + y * tilt * 8.0;
float streaks = 0.8 + 0.2 * sin(lane) * sin(lane * 0.37 + 1.7);
ALBEDO = color;
ALPHA = clamp(intensity * level * level * streaks, 0.0, 1.0);
)";

// Culling is off so that a surface shows from both sides, which the veil needs as its cylinder is
// seen from inside. Unshaded output leaves the colour uniforms as the sole source of light. The
// splash and the veil pass an empty vertex part.
engine::render::ShaderCode blended(const char* declarations, const std::string& vertex, const std::string& fragment) {
    engine::render::ShaderCode code;
    code.declarations = declarations;
    code.vertex = vertex;
    code.fragment = fragment;
    code.transparency = engine::render::Transparency::alpha_blend;
    code.cull = engine::render::CullMode::disabled;
    code.unshaded = true;
    return code;
}

}  // namespace

engine::render::ShaderCode RainShaders::drop() {
    return blended(DROP_DECLARATIONS, DROP_VERTEX, std::string(DROP_FRAGMENT_HEAD) + DROP_FRAGMENT_PLAIN);
}

engine::render::ShaderCode RainShaders::drop_refract() {
    return blended(DROP_DECLARATIONS, DROP_VERTEX, std::string(DROP_FRAGMENT_HEAD) + DROP_FRAGMENT_REFRACT);
}

engine::render::ShaderCode RainShaders::splash() { return blended(SPLASH_DECLARATIONS, "", SPLASH_FRAGMENT); }

engine::render::ShaderCode RainShaders::veil() { return blended(VEIL_DECLARATIONS, "", VEIL_FRAGMENT); }

}  // namespace game
