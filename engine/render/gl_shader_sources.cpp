/*
 * Supplies the GLSL source of the renderer as string constants: pieces that are joined into
 * programs, and complete shaders for the glow, antialiasing and canvas passes. A piece without a
 * #version line needs one put in front of it, together with the #defines that select its variant.
 * Each scene stage is joined as FRAME_BLOCK, its head, its main-begin piece, material statements
 * and its main-end piece, because later pieces use names that earlier ones declare. Material
 * statements work on the uppercase locals that the begin piece sets up and the end piece reads
 * back. Scene colour stays linear until the tonemap shader adds the glow levels and encodes it as
 * sRGB.
 */
#include "engine/render/gl_shader_sources.h"

namespace engine::render::glsl {

// The order and types here are a byte contract with whatever fills the uniform buffers. Under
// std140 a block of only vec4 and mat4 members has no padding, so a plain array of floats in the
// same order matches it, and a member added or moved must change on both sides together. LightData
// takes 4 * 128 * 16 + 8 * 64 + 8 * 16 = 8832 bytes, below the 16384 that OpenGL guarantees for a
// block; a MAX_LIGHTS of 256 would need 17024 and pass that limit. PI is used by the lighting, sky
// and backlight code, so this text has to precede them.
const char* const FRAME_BLOCK = R"(
#define MAX_LIGHTS 128
#define PI 3.14159265
layout(std140) uniform FrameData {
    mat4 u_view;
    mat4 u_projection;
    mat4 u_view_projection;
    mat4 u_inv_view_projection;
    mat4 u_shadow_matrix[4];
    vec4 u_camera_time;      // camera position, time
    vec4 u_camera_forward;   // forward, 1 for orthographic
    vec4 u_sun_direction;    // towards the sun, 1 when the sun lights
    vec4 u_sun_color;        // linear colour * energy, specular
    vec4 u_ambient;          // linear colour * energy
    vec4 u_fog_color;        // linear colour * energy, 1 when fog is on
    vec4 u_fog_params;       // begin, end, curve, density
    vec4 u_fog_params2;      // sky affect, sun scatter
    vec4 u_shadow_splits;    // far distance of each cascade
    vec4 u_shadow_params;    // cascade count, opacity, max distance, fade start
    vec4 u_shadow_rects[4];  // atlas offset and scale of each cascade
    vec4 u_shadow_texel;     // metres per texel of each cascade
    vec4 u_shadow_misc;      // bias in texels, 1 / atlas width, 1 / atlas height
    vec4 u_screen;           // width, height, 1 / width, 1 / height
    vec4 u_shadow_soft;      // wide filter's taps and radius in texels, the sun's diameter (tangent), four taps' spread
    vec4 u_shadow_depth;     // metres of each cascade's depth range
};
layout(std140) uniform LightData {
    vec4 u_light_position[MAX_LIGHTS];   // position, range
    vec4 u_light_color[MAX_LIGHTS];      // linear colour * energy, specular
    vec4 u_light_direction[MAX_LIGHTS];  // direction it shines, cosine of the cone (-2 for omni)
    vec4 u_light_params[MAX_LIGHTS];     // attenuation, spot attenuation, spot shadow slot (-1 none)
    mat4 u_spot_shadow_matrix[8];        // world to each shadowed spot's clip space
    vec4 u_spot_shadow_rect[8];          // its square in the spot atlas: offset, scale
};
)";

// Interpolants exist only where the program's fragment stage reads them: V_WORLD, V_NORMAL,
// V_COLOR, V_UV, V_UV2, V_CUSTOM (the instance's custom data) and V_CUSTOM0 (the vertex's) are
// defined by the program's variant.
const char* const SCENE_VERTEX_HEAD = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec2 a_uv2;
layout(location = 5) in vec4 a_inst_row0;
layout(location = 6) in vec4 a_inst_row1;
layout(location = 7) in vec4 a_inst_row2;
layout(location = 8) in vec4 a_inst_color;
layout(location = 9) in vec4 a_inst_custom;
layout(location = 12) in vec4 a_custom0;
uniform mat4 u_model;
uniform mat4 u_light_view_projection;
#ifdef SKINNED
layout(location = 10) in uvec4 a_bones;
layout(location = 11) in vec4 a_weights;
// Three rows of each bone's skinning matrix.
layout(std140) uniform BoneData {
    vec4 u_bone_rows[768];
};
mat4 bone_matrix(uint b) {
    vec4 r0 = u_bone_rows[b * 3u];
    vec4 r1 = u_bone_rows[b * 3u + 1u];
    vec4 r2 = u_bone_rows[b * 3u + 2u];
    return mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0), vec4(r0.z, r1.z, r2.z, 0.0),
                vec4(r0.w, r1.w, r2.w, 1.0));
}
#endif
#ifdef V_WORLD
out vec3 v_world;
#endif
#ifdef V_NORMAL
out vec3 v_normal;
#endif
#ifdef V_COLOR
out vec4 v_color;
#endif
#ifdef V_UV
out vec2 v_uv;
#endif
#ifdef V_UV2
out vec2 v_uv2;
#endif
#ifdef V_CUSTOM
out vec4 v_custom;
#endif
#ifdef V_CUSTOM0
out vec4 v_custom0;
#endif
)";

// GLSL matrix constructors take columns while the instance attributes hold rows, so the x parts of
// the three rows make the first column and their w parts the translation. Skinning comes first, in
// the mesh's own space, and MODEL_MATRIX then places the result. Weights are divided by their sum,
// so (0.5, 0.25, 0, 0) becomes about (0.67, 0.33, 0, 0); a sum near zero puts the vertex wholly on
// its first bone instead of dividing by zero. The brace left open at the end gives material
// statements a scope of their own, so their locals cannot clash with names declared in
// SCENE_VERTEX_MAIN_END.
const char* const SCENE_VERTEX_MAIN_BEGIN = R"(
void main() {
    mat4 inst = mat4(vec4(a_inst_row0.x, a_inst_row1.x, a_inst_row2.x, 0.0),
                     vec4(a_inst_row0.y, a_inst_row1.y, a_inst_row2.y, 0.0),
                     vec4(a_inst_row0.z, a_inst_row1.z, a_inst_row2.z, 0.0),
                     vec4(a_inst_row0.w, a_inst_row1.w, a_inst_row2.w, 1.0));
    mat4 MODEL_MATRIX = u_model * inst;
    vec3 VERTEX = a_position;
    vec3 NORMAL = a_normal;
#ifdef SKINNED
    float total = dot(a_weights, vec4(1.0));
    vec4 w = total > 1e-6 ? a_weights / total : vec4(1.0, 0.0, 0.0, 0.0);
    mat4 skin = bone_matrix(a_bones.x) * w.x + bone_matrix(a_bones.y) * w.y + bone_matrix(a_bones.z) * w.z +
                bone_matrix(a_bones.w) * w.w;
    VERTEX = (skin * vec4(VERTEX, 1.0)).xyz;
    NORMAL = mat3(skin) * NORMAL;
#endif
    vec4 COLOR = a_color * a_inst_color;
    vec2 UV = a_uv;
    vec2 UV2 = a_uv2;
    vec4 INSTANCE_CUSTOM = a_inst_custom;
    vec4 CUSTOM0 = a_custom0;
    float TIME = u_camera_time.w;
    {
)";

// The first brace closes the material scope, so what follows sees any change the material made to
// VERTEX, NORMAL, MODEL_MATRIX or the other locals. Both the DEPTH_ONLY and the colour variant
// start from the same world position, which keeps a displaced surface and its shadow together. The
// cofactor matrix keeps normals upright under uneven scale: with x scaled by 2 it is diag(1, 2,
// 2), and the normal (1, 1, 0) becomes (1, 2, 0), the same direction as the inverse transpose's
// (0.5, 1, 0). It needs no division by the determinant, so a mesh flattened to zero thickness
// gives no infinities.
const char* const SCENE_VERTEX_MAIN_END = R"(
    }
    vec4 world = MODEL_MATRIX * vec4(VERTEX, 1.0);
#ifdef V_WORLD
    v_world = world.xyz;
#endif
#ifdef V_NORMAL
    // The cofactor matrix: the inverse transpose up to a scale, which the fragment normalises away.
    mat3 m = mat3(MODEL_MATRIX);
    v_normal = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1])) * NORMAL;
#endif
#ifdef V_COLOR
    v_color = COLOR;
#endif
#ifdef V_UV
    v_uv = UV;
#endif
#ifdef V_UV2
    v_uv2 = UV2;
#endif
#ifdef V_CUSTOM
    v_custom = INSTANCE_CUSTOM;
#endif
#ifdef V_CUSTOM0
    v_custom0 = CUSTOM0;
#endif
#ifdef DEPTH_ONLY
    gl_Position = u_light_view_projection * world;
#else
    gl_Position = u_view_projection * world;
#endif
}
)";

// An interpolant the variant leaves out becomes a constant of the same name, so the code below
// compiles unchanged. u_light_index packs eight indices, hence u_light_count must not exceed 8;
// entry 5 is read from [1][1]. In sun_shadow each split passed adds one to the cascade, and the
// penumbra grows with distance: a receiver 4 m behind its casters, a sun tangent of 0.01 and
// texels of 0.02 m add 0.5 * 4 * 0.01 / 0.02 = 1 texel. In light_contribution the window reaches
// zero at the range, so lights end without a visible edge; at half range it is (1 - 0.0625)^2,
// about 0.88.
const char* const SCENE_FRAGMENT_HEAD = R"(
#ifdef V_WORLD
in vec3 v_world;
#else
const vec3 v_world = vec3(0.0);
#endif
#ifdef V_NORMAL
in vec3 v_normal;
#else
const vec3 v_normal = vec3(0.0, 1.0, 0.0);
#endif
#ifdef V_COLOR
in vec4 v_color;
#else
const vec4 v_color = vec4(1.0);
#endif
#ifdef V_UV
in vec2 v_uv;
#else
const vec2 v_uv = vec2(0.0);
#endif
#ifdef V_UV2
in vec2 v_uv2;
#else
const vec2 v_uv2 = vec2(0.0);
#endif
#ifdef V_CUSTOM
in vec4 v_custom;
#else
const vec4 v_custom = vec4(0.0);
#endif
#ifdef V_CUSTOM0
in vec4 v_custom0;
#else
const vec4 v_custom0 = vec4(0.0);
#endif
uniform sampler2DShadow u_shadow_atlas;
uniform sampler2DShadow u_spot_shadow_atlas;
uniform int u_light_count;
uniform ivec4 u_light_index[2];
uniform float u_alpha_scissor;
out vec4 o_color;

vec3 srgb_to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

// The programs are built for what lights the frame (SHADE_SUN, SHADE_SHADOWS, SHADE_CASCADES,
// SHADE_FOG) and the draw (SHADE_LIGHTS): a rasterizer shading pixels in lockstep runs both sides
// of a branch, so what is not there is left out rather than branched around.
#ifdef SHADE_SHADOWS
#ifdef SHADE_SOFT_SHADOWS
uniform sampler2D u_shadow_depth_atlas;  // the sun's atlas again, read as depths
#define MAX_PENUMBRA 8.0
// Tap i of n over the unit disc (a golden-angle spiral: even at every count).
vec2 shadow_disc(int i, float n) {
    float r = sqrt((float(i) + 0.5) / n);
    float a = float(i) * 2.399963;
    return r * vec2(cos(a), sin(a));
}
#endif
float sun_shadow(vec3 world, vec3 normal) {
    float depth = dot(world - u_camera_time.xyz, u_camera_forward.xyz);
    if (depth > u_shadow_params.z) return 1.0;
#ifdef SHADE_CASCADES
    // The splits past the last cascade hold the largest float.
    int c = int(depth > u_shadow_splits.x) + int(depth > u_shadow_splits.y) + int(depth > u_shadow_splits.z);
#else
    const int c = 0;
#endif
    vec3 p = world + normal * (u_shadow_texel[c] * u_shadow_misc.x);
    vec3 ndc = (u_shadow_matrix[c] * vec4(p, 1.0)).xyz * 0.5 + 0.5;
    if (ndc.z >= 1.0) return 1.0;
    vec2 uv = u_shadow_rects[c].xy + clamp(ndc.xy, 0.0, 1.0) * u_shadow_rects[c].zw;
    vec2 texel = u_shadow_misc.yz;
#ifdef SHADE_SOFT_SHADOWS
    // The cascade's square in atlas texels, which no tap may leave for a neighbour's.
    vec2 lo = u_shadow_rects[c].xy + texel;
    vec2 hi = u_shadow_rects[c].xy + u_shadow_rects[c].zw - texel;
    float radius = u_shadow_soft.y;
    if (u_shadow_soft.z > 0.0) {
        // The sun's disc: how far the receiver lies behind the casters near it widens the edge.
        float blockers = 0.0;
        float blocker_depth = 0.0;
        for (int i = 0; i < 8; ++i) {
            vec2 at = clamp(uv + shadow_disc(i, 8.0) * (MAX_PENUMBRA * texel), lo, hi);
            float d = texture(u_shadow_depth_atlas, at).r;
            if (d < ndc.z) {
                blockers += 1.0;
                blocker_depth += d;
            }
        }
        if (blockers > 0.0) {
            float behind = (ndc.z - blocker_depth / blockers) * u_shadow_depth[c];
            radius += clamp(0.5 * behind * u_shadow_soft.z / u_shadow_texel[c], 0.0, MAX_PENUMBRA);
        }
    }
    float lit = 0.0;
    int taps = int(u_shadow_soft.x);
    for (int i = 0; i < 16; ++i) {
        if (i >= taps) break;
        vec2 at = clamp(uv + shadow_disc(i, float(taps)) * (radius * texel), lo, hi);
        lit += texture(u_shadow_atlas, vec3(at, ndc.z));
    }
    lit /= float(taps);
#else
    // Four filtered comparisons apart by the filter's spread (half a texel: a soft 3x3 footprint
    // for four fetches; none for hard edges).
    vec2 s = u_shadow_soft.w * texel;
    float lit = 0.25 * (texture(u_shadow_atlas, vec3(uv + vec2(-s.x, -s.y), ndc.z)) +
                        texture(u_shadow_atlas, vec3(uv + vec2(s.x, -s.y), ndc.z)) +
                        texture(u_shadow_atlas, vec3(uv + vec2(-s.x, s.y), ndc.z)) +
                        texture(u_shadow_atlas, vec3(uv + vec2(s.x, s.y), ndc.z)));
#endif
    float fade = smoothstep(u_shadow_params.w, u_shadow_params.z, depth);
    return mix(1.0, mix(lit, 1.0, fade), u_shadow_params.y);
}
#endif

// Schlick's (1 - x)^5, in multiplications rather than a pow.
float schlick(float x) {
    float m = 1.0 - x;
    float m2 = m * m;
    return m2 * m2 * m;
}

vec3 brdf(vec3 n, vec3 v, vec3 l, vec3 albedo, float roughness, float metallic, float specular) {
    float ndl = max(dot(n, l), 0.0);
    if (ndl <= 0.0) return vec3(0.0);
    vec3 h = normalize(l + v);
    float ndh = max(dot(n, h), 0.0);
    float ndv = max(dot(n, v), 1e-4);
    float a = max(roughness * roughness, 0.002);
    float a2 = a * a;
    float d = ndh * ndh * (a2 - 1.0) + 1.0;
    float distribution = a2 / (PI * d * d);
    float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    float geometry = ndv / (ndv * (1.0 - k) + k) * ndl / (ndl * (1.0 - k) + k);
    vec3 f0 = mix(vec3(0.04), albedo, metallic);
    vec3 fresnel = f0 + (1.0 - f0) * schlick(max(dot(h, v), 0.0));
    vec3 highlight = distribution * geometry * fresnel / (4.0 * ndv * ndl + 1e-4);
    vec3 diffuse = (1.0 - fresnel) * (1.0 - metallic) * albedo;
    // Light energy 1 gives a white matte face its full colour, hence no 1/pi on the diffuse.
    return (diffuse + highlight * PI * specular * 2.0) * ndl;
}

vec3 light_contribution(int i, vec3 world, vec3 n, vec3 v, vec3 albedo, float roughness, float metallic) {
    vec3 to_light = u_light_position[i].xyz - world;
    float dist = length(to_light);
    float range = u_light_position[i].w;
    if (dist >= range) return vec3(0.0);
    vec3 l = to_light / max(dist, 1e-4);
    float nd = dist / range;
    nd *= nd;
    nd *= nd;
    nd = max(1.0 - nd, 0.0);
    float attenuation = nd * nd * pow(max(dist, 1e-4), -u_light_params[i].x);
    float cone = u_light_direction[i].w;
    if (cone > -1.5) {
        float s = max(dot(-l, u_light_direction[i].xyz), cone);
        float rim = max(1e-4, (1.0 - s) / (1.0 - cone));
        attenuation *= 1.0 - pow(rim, u_light_params[i].y);
        int slot = int(u_light_params[i].z);
        if (slot >= 0 && attenuation > 0.0) {
            // A small push along the normal keeps lit faces off their own shadow.
            vec4 p = u_spot_shadow_matrix[slot] * vec4(world + n * (0.02 + 0.01 * dist), 1.0);
            vec3 ndc = p.xyz / p.w * 0.5 + 0.5;
            if (all(greaterThan(ndc, vec3(0.0))) && all(lessThan(ndc, vec3(1.0)))) {
                vec2 uv = u_spot_shadow_rect[slot].xy + ndc.xy * u_spot_shadow_rect[slot].zw;
                attenuation *= texture(u_spot_shadow_atlas, vec3(uv, ndc.z));
            }
        }
    }
    return brdf(n, v, l, albedo, roughness, metallic, u_light_color[i].w) * u_light_color[i].rgb * attenuation;
}

// The sky a face mirrors in the ambient light: a little head-on, most at grazing angles, less
// for rough faces and for mirrored rays heading down to the darker ground. On dark paints it is
// nearly all that shows their shape out of the sun.
vec3 ambient_reflection(vec3 albedo, float roughness, float metallic, vec3 n, vec3 v) {
    float ndv = clamp(dot(n, v), 0.0, 1.0);
    vec3 f0 = mix(vec3(0.04), albedo, metallic);
    vec3 fresnel = f0 + (max(vec3(1.0 - roughness), f0) - f0) * schlick(ndv);
    float up = reflect(-v, n).y;
    float sky = mix(0.15, 1.0, smoothstep(-0.4, 0.6, up));
    return fresnel * sky;
}

vec3 shade(vec3 albedo, float roughness, float metallic, vec3 n, vec3 v, vec3 world) {
    vec3 mirrored = ambient_reflection(albedo, roughness, metallic, n, v);
    vec3 color = (albedo * (1.0 - metallic * 0.5) * (1.0 - mirrored) + mirrored) * u_ambient.rgb;
#ifdef SHADE_SUN
    vec3 sun = brdf(n, v, u_sun_direction.xyz, albedo, roughness, metallic, u_sun_color.w) * u_sun_color.rgb;
#ifdef SHADE_SHADOWS
    sun *= sun_shadow(world, normalize(v_normal));
#endif
    color += sun;
#endif
#ifdef SHADE_LIGHTS
    for (int k = 0; k < u_light_count; ++k) {
        color += light_contribution(u_light_index[k >> 2][k & 3], world, n, v, albedo, roughness, metallic);
    }
#endif
    return color;
}

vec3 apply_fog(vec3 color, vec3 world) {
#ifndef SHADE_FOG
    return color;
#else
    vec3 offset = world - u_camera_time.xyz;
    float dist = length(offset);
    float t = clamp((dist - u_fog_params.x) / max(u_fog_params.y - u_fog_params.x, 1e-3), 0.0, 1.0);
    float amount = pow(t, u_fog_params.z) * u_fog_params.w;
    vec3 fog = u_fog_color.rgb;
#ifdef SHADE_SUN
    float towards_sun = max(dot(offset / max(dist, 1e-4), u_sun_direction.xyz), 0.0);
    float towards_sun2 = towards_sun * towards_sun;
    float towards_sun4 = towards_sun2 * towards_sun2;
    fog += u_sun_color.rgb * u_fog_params2.y * (towards_sun4 * towards_sun4);
#endif
    return mix(color, fog, amount);
#endif
}
)";

// The defaults describe a white, opaque, fully rough, non-metallic surface, so a material that
// sets only some outputs still shades sensibly. NORMAL is turned towards the viewer on back faces,
// which lets two-sided surfaces take light on the side being seen. For an orthographic camera the
// view rays are parallel, so VIEW is the reversed forward vector rather than the direction to the
// camera position. The #if and the brace opened at the end are closed in SCENE_FRAGMENT_MAIN_END:
// a depth pass without ALPHA_SCISSOR drops the material statements altogether, since nothing they
// compute would reach the depth buffer. Text placed between the two pieces must keep its own
// braces and #if lines balanced.
const char* const SCENE_FRAGMENT_MAIN_BEGIN = R"(
void main() {
    vec3 ALBEDO = vec3(1.0);
    float ALPHA = 1.0;
    float ROUGHNESS = 1.0;
    float METALLIC = 0.0;
    vec3 EMISSION = vec3(0.0);
    bool FRONT_FACING = gl_FrontFacing;
    vec3 NORMAL = normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec2 UV = v_uv;
    vec2 UV2 = v_uv2;
    vec4 COLOR = v_color;
    vec3 WORLD_POSITION = v_world;
    vec3 VIEW = u_camera_forward.w > 0.5 ? -u_camera_forward.xyz : normalize(u_camera_time.xyz - v_world);
    vec4 INSTANCE_CUSTOM = v_custom;
    vec4 CUSTOM0 = v_custom0;
    vec2 SCREEN_UV = gl_FragCoord.xy * u_screen.zw;
    float TIME = u_camera_time.w;
#if !defined(DEPTH_ONLY) || defined(ALPHA_SCISSOR)
    {
)";

// The scissor test stands outside the DEPTH_ONLY check so that cut-out holes are also missing from
// the shadow maps and let light through. The comparison is strict: with a scissor of 0.5, an ALPHA
// of exactly 0.5 is kept. NORMAL is normalised again because the material may have changed its
// length. Emission is added after shade, so shadows do not dim it, but before the fog, which fades
// it with distance like everything else; UNSHADED surfaces are fogged too. The colour is written
// linear and unclamped, so values above 1 survive for the glow and tonemap. With ALPHA_BLEND it is
// not multiplied by alpha, which leaves that to the blend function.
const char* const SCENE_FRAGMENT_MAIN_END = R"(
    }
#endif
#ifdef ALPHA_SCISSOR
    if (ALPHA < u_alpha_scissor) discard;
#endif
#ifndef DEPTH_ONLY
#ifdef UNSHADED
    vec3 color = ALBEDO + EMISSION;
#else
    vec3 color = shade(ALBEDO, ROUGHNESS, METALLIC, normalize(NORMAL), VIEW, WORLD_POSITION) + EMISSION;
#endif
    color = apply_fog(color, WORLD_POSITION);
#ifdef ALPHA_BLEND
    o_color = vec4(color, clamp(ALPHA, 0.0, 1.0));
#else
    o_color = vec4(color, 1.0);
#endif
#endif
}
)";

// These belong at global scope, ahead of SCENE_FRAGMENT_MAIN_BEGIN, and pair with
// STANDARD_FRAGMENT, which reads them by these names. The lowercase names do not clash with the
// uppercase locals, as GLSL is case sensitive. The colours must arrive already converted to
// linear, since no conversion is applied to them in the shader, and the same holds for what
// albedo_texture returns when sampled. A uniform the variant does not read, such as albedo_texture
// without USE_TEXTURE, may be removed by the linker; its location is then -1, which glUniform
// calls silently ignore, so the upload code needs no special case for it.
const char* const STANDARD_DECLARATIONS = R"(
uniform vec4 albedo_linear;
uniform sampler2D albedo_texture;
uniform float roughness;
uniform float metallic;
uniform vec3 emission_linear;
#ifdef BACKLIGHT
uniform vec3 backlight_linear;
#endif
)";

// Runs inside the block that SCENE_FRAGMENT_MAIN_BEGIN opens, so its locals end there and only the
// uppercase names carry on. Factors multiply together: the uniform colour, then the texture, then
// the vertex colour. VERTEX_COLOR_SRGB converts only rgb, where a stored 0.5 becomes about 0.214,
// while alpha is coverage and stays as it is. The backlight has to come last, as it uses the
// finished ALBEDO and adds to EMISSION, which the line above it assigns. NORMAL already faces the
// viewer, so its negative points at the far side: a sun straight behind gives behind = 1 and a
// factor of 1 / PI, about 0.32, and a sun in front gives zero.
const char* const STANDARD_FRAGMENT = R"(
    ALBEDO = albedo_linear.rgb;
    ALPHA = albedo_linear.a;
#ifdef USE_TEXTURE
    vec4 texel = texture(albedo_texture, UV);
    ALBEDO *= texel.rgb;
    ALPHA *= texel.a;
#endif
#ifdef USE_VERTEX_COLOR
#ifdef VERTEX_COLOR_SRGB
    ALBEDO *= srgb_to_linear(COLOR.rgb);
#else
    ALBEDO *= COLOR.rgb;
#endif
    ALPHA *= COLOR.a;
#endif
    ROUGHNESS = roughness;
    METALLIC = metallic;
    EMISSION = emission_linear;
#if defined(BACKLIGHT) && defined(SHADE_SUN)
    // The sun behind the surface shows through it.
    float behind = max(dot(-normalize(NORMAL), u_sun_direction.xyz), 0.0) * u_sun_direction.w;
    EMISSION += backlight_linear * ALBEDO * u_sun_color.rgb * (behind / PI);
#endif
)";

// Covers the screen with one triangle made from gl_VertexID alone: draw three vertices with no
// attributes, though a core profile still needs a vertex array object bound. Vertices 0, 1 and 2
// get p = (0, 0), (2, 0) and (0, 2), so their positions are (-1, -1), (3, -1) and (-1, 3).
// Clipping cuts this down to the viewport, where v_uv runs from 0 to 1, and there is no diagonal
// seam as with two triangles. Depth comes out as exactly 1, the far plane, so with depth testing
// on, a less-or-equal comparison passes over a buffer cleared to 1 and a strict less does not.
const char* const FULLSCREEN_VERTEX = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// SUN_DISC and FOG: built with the sun's disc and the fog the sky shows, or without. CLOUDS adds
// a cloud layer 2 km up, flat or, with CLOUD_VOLUME, marched through 600 m of thickness.
const char* const SKY_FRAGMENT = R"(
in vec2 v_uv;
out vec4 o_color;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground_horizon;
uniform vec3 u_ground_bottom;
uniform vec4 u_sky_params;  // curve, disc half angle in radians, disc energy, sun visibility
#ifdef CLOUDS
uniform vec4 u_cloud_color;   // lit colour, opacity
uniform vec4 u_cloud_shade;   // tint of the shaded side, relief
uniform vec4 u_cloud_params;  // coverage, softness, 1 / tile metres, noise octaves
uniform vec4 u_cloud_drift;   // offset in tiles, volume steps, light steps
float cloud_hash(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
float cloud_noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(cloud_hash(i), cloud_hash(i + vec2(1.0, 0.0)), f.x),
               mix(cloud_hash(i + vec2(0.0, 1.0)), cloud_hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
// 0 .. 1: how thick the cloud is at a point of the pattern, in tiles.
float cloud_density(vec2 uv) {
    vec2 p = uv * 6.0;
    float v = 0.0;
    float a = 0.5;
    float sum = 0.0;
    int octaves = int(u_cloud_params.w);
    for (int i = 0; i < octaves; ++i) {
        v += a * cloud_noise(p);
        sum += a;
        p = p * 2.03 + vec2(17.1, 9.2);
        a *= 0.5;
    }
    float edge = 1.0 - u_cloud_params.x;
    return smoothstep(edge - u_cloud_params.y, edge + u_cloud_params.y + 0.02, v / sum);
}
#endif
void main() {
    vec4 near = u_inv_view_projection * vec4(v_uv * 2.0 - 1.0, -1.0, 1.0);
    vec4 far = u_inv_view_projection * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    float c = 1.0 - acos(clamp(abs(dir.y), 0.0, 1.0)) / (PI * 0.5);
    float k = clamp(1.0 - pow(1.0 - c, 1.0 / max(u_sky_params.x, 1e-3)), 0.0, 1.0);
    vec3 color = dir.y >= 0.0 ? mix(u_horizon, u_top, k) : mix(u_ground_horizon, u_ground_bottom, k);
    float cover = 0.0;
#ifdef CLOUDS
    if (dir.y > 0.0) {
        float run = 2000.0 / max(dir.y, 0.02);
        vec2 uv = (u_camera_time.xz + dir.xz * run) * u_cloud_params.z + u_cloud_drift.xy;
        vec2 sun_step = normalize(u_sun_direction.xz + vec2(1e-4)) * 0.015;
        vec3 cloud = u_cloud_color.rgb;
#ifdef CLOUD_VOLUME
        int steps = max(int(u_cloud_drift.z), 1);
        int light_steps = max(int(u_cloud_drift.w), 1);
        vec2 across = dir.xz * (600.0 / max(dir.y, 0.05)) * u_cloud_params.z / float(steps);
        float through = 1.0;
        vec3 gathered = vec3(0.0);
        for (int i = 0; i < steps; ++i) {
            vec2 p = uv + across * (float(i) + 0.5);
            float t = (float(i) + 0.5) / float(steps);
            // Thickest mid-layer; a full cover lets through e^-5 of the light.
            float d = cloud_density(p) * (1.0 - abs(2.0 * t - 1.0)) * 10.0 / float(steps);
            float towards_sun = 0.0;
            for (int j = 1; j <= light_steps; ++j) towards_sun += cloud_density(p + sun_step * float(j));
            float light = mix(1.0, exp(-1.5 * towards_sun / float(light_steps)), u_cloud_shade.a);
            float a = 1.0 - exp(-d);
            gathered += through * a * u_cloud_color.rgb * mix(u_cloud_shade.rgb, vec3(1.0), light);
            through *= 1.0 - a;
        }
        cover = 1.0 - through;
        cloud = cover > 1e-4 ? gathered / cover : u_cloud_color.rgb;
#else
        cover = cloud_density(uv);
        float light = 1.0 - u_cloud_shade.a * 0.8 * cloud_density(uv + sun_step);
        cloud = u_cloud_color.rgb * mix(u_cloud_shade.rgb, vec3(1.0), light);
#endif
        cover *= u_cloud_color.a * smoothstep(0.0, 0.12, dir.y);
        color = mix(color, cloud, cover);
    }
#endif
#ifdef SUN_DISC
    float angle = acos(clamp(dot(dir, u_sun_direction.xyz), -1.0, 1.0));
    float disc = (1.0 - smoothstep(u_sky_params.y * 0.8, u_sky_params.y, angle)) * u_sky_params.w * (1.0 - cover);
    color = mix(color, u_sun_color.rgb * u_sky_params.z, disc);
#endif
#ifdef FOG
    color = mix(color, u_fog_color.rgb, u_fog_params2.x * u_fog_params.w);
#endif
    o_color = vec4(color, 1.0);
}
)";

// Averages four bilinear taps around the pixel at the offset given in u_source_texel. With an
// exact halving and an offset of half a source texel, the taps fall on the centres of the four
// texels the pixel covers. The bright pass belongs to the first level only, since it applies the
// exposure and the tonemap shader does not apply it to the glow again. It measures brightness by
// the largest channel and scales all three alike, which keeps the hue: exposure 1, threshold 1,
// scale 2 and bloom 0.1 turn (2, 1, 0) into (2, 1, 0) + (0.2, 0.1, 0). The 1e-4 floor avoids
// dividing by zero on black.
const char* const GLOW_DOWNSAMPLE_FRAGMENT = R"(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_source_texel;
uniform int u_bright_pass;
uniform vec4 u_glow;  // threshold, scale, bloom, exposure
void main() {
    vec2 o = u_source_texel;
    vec3 c = 0.25 * (texture(u_source, v_uv + vec2(-o.x, -o.y)).rgb + texture(u_source, v_uv + vec2(o.x, -o.y)).rgb +
                     texture(u_source, v_uv + vec2(-o.x, o.y)).rgb + texture(u_source, v_uv + vec2(o.x, o.y)).rgb);
    if (u_bright_pass == 1) {
        c *= u_glow.w;
        float luma = max(c.r, max(c.g, c.b));
        vec3 over = c * (max(luma - u_glow.x, 0.0) / max(luma, 1e-4));
        c = over * u_glow.y + c * u_glow.z;
    }
    o_color = vec4(c, 1.0);
}
)";

const char* const GLOW_BLUR_FRAGMENT = R"(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_step;  // one texel along the blur axis
void main() {
    // Nine-tap gaussian folded into five bilinear fetches.
    vec3 c = texture(u_source, v_uv).rgb * 0.227027;
    c += texture(u_source, v_uv + u_step * 1.384615).rgb * 0.316216;
    c += texture(u_source, v_uv - u_step * 1.384615).rgb * 0.316216;
    c += texture(u_source, v_uv + u_step * 3.230769).rgb * 0.070270;
    c += texture(u_source, v_uv - u_step * 3.230769).rgb * 0.070270;
    o_color = vec4(c, 1.0);
}
)";

// The same blur across and down in one pass, the five fetches of each axis crossed: for the small
// levels, where a pass costs more than its texels. Bilinear fetches filter each axis in turn, so
// the sum is the two passes' without the half-float image between them.
const char* const GLOW_BLUR_BOTH_FRAGMENT = R"(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_texel;  // one texel of the source
const float OFFSETS[5] = float[5](-3.230769, -1.384615, 0.0, 1.384615, 3.230769);
const float WEIGHTS[5] = float[5](0.070270, 0.316216, 0.227027, 0.316216, 0.070270);
void main() {
    vec3 c = vec3(0.0);
    for (int j = 0; j < 5; ++j) {
        vec3 row = vec3(0.0);
        for (int i = 0; i < 5; ++i) {
            row += texture(u_source, v_uv + vec2(OFFSETS[i], OFFSETS[j]) * u_texel).rgb * WEIGHTS[i];
        }
        c += row * WEIGHTS[j];
    }
    o_color = vec4(c, 1.0);
}
)";

// Built for each set of the effects in use: TONEMAP_CURVE (0 linear, 1 reinhard, 2 filmic, 3
// aces), GLOW_LEVEL0 .. GLOW_LEVEL4 for the glow levels of non-zero weight, ADJUST and LUT.
const char* const TONEMAP_FRAGMENT = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_hdr;
uniform sampler2D u_glow0;
uniform sampler2D u_glow1;
uniform sampler2D u_glow2;
uniform sampler2D u_glow3;
uniform sampler2D u_glow4;
uniform sampler3D u_lut;
uniform vec2 u_exposure;     // exposure, white
uniform float u_curve_white; // the filmic or ACES curve at the white point, once per frame
uniform vec4 u_glow_weights; // levels 0..3, multiplied by the intensity
uniform float u_glow_weight4;
uniform vec4 u_adjust;       // on, brightness, contrast, saturation
uniform vec2 u_lut_params;   // on, size

vec3 filmic(vec3 x) {
    const float A = 0.22, B = 0.30, C = 0.10, D = 0.20, E = 0.01, F = 0.30;
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

vec3 aces(vec3 x) {
    // A fit of the ACES reference transform, brighter mid-tones than filmic.
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

vec3 tonemap(vec3 c, float white) {
#if TONEMAP_CURVE == 1
    return c * (1.0 + c / (white * white)) / (1.0 + c);
#elif TONEMAP_CURVE == 2
    return filmic(c * 2.0) / u_curve_white;
#elif TONEMAP_CURVE == 3
    return aces(c) / u_curve_white;
#else
    return c;
#endif
}

vec3 linear_to_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

void main() {
    vec3 c = texture(u_hdr, v_uv).rgb * u_exposure.x;
#if defined(GLOW_LEVEL0) || defined(GLOW_LEVEL1) || defined(GLOW_LEVEL2) || defined(GLOW_LEVEL3) || defined(GLOW_LEVEL4)
    vec3 glow = vec3(0.0);
#ifdef GLOW_LEVEL0
    glow += texture(u_glow0, v_uv).rgb * u_glow_weights.x;
#endif
#ifdef GLOW_LEVEL1
    glow += texture(u_glow1, v_uv).rgb * u_glow_weights.y;
#endif
#ifdef GLOW_LEVEL2
    glow += texture(u_glow2, v_uv).rgb * u_glow_weights.z;
#endif
#ifdef GLOW_LEVEL3
    glow += texture(u_glow3, v_uv).rgb * u_glow_weights.w;
#endif
#ifdef GLOW_LEVEL4
    glow += texture(u_glow4, v_uv).rgb * u_glow_weight4;
#endif
    c += glow;
#endif
    c = linear_to_srgb(tonemap(max(c, vec3(0.0)), u_exposure.y));
#ifdef ADJUST
    c *= u_adjust.y;
    c = mix(vec3(0.5), c, u_adjust.z);
    c = mix(vec3(dot(c, vec3(0.2126, 0.7152, 0.0722))), c, u_adjust.w);
    c = clamp(c, 0.0, 1.0);
#ifdef LUT
    float n = u_lut_params.y;
    c = texture(u_lut, c * ((n - 1.0) / n) + 0.5 / n).rgb;
#endif
#endif
    o_color = vec4(c, 1.0);
}
)";

// Contrast below max(0.0312, an eighth of the brightest luma) leaves the pixel untouched: the
// limit is 0.1 where hi is 0.8, and the fixed floor rules in dark areas. The direction runs across
// the luma gradient, hence along the edge. With both samples on the -y side at 1 and both on the
// +y side at 0, dir is (-2, 0), damp is 0.0625, and -32 is clamped to -8 texels. The narrow taps
// then lie 1.33 texels either side and the wide ones 4. damp also keeps the division finite when
// one component is zero, as it is here. Taps fall between texels, so the source should be filtered
// linearly.
const char* const FXAA_FRAGMENT = R"(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_source;
uniform vec2 u_texel;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
    // Blur along the local edge: the edge direction comes from the luma of the four diagonal
    // neighbours, and a wide blur is kept only if it stays within the neighbourhood's range.
    vec3 centre = texture(u_source, v_uv).rgb;
    float l_nw = luma(texture(u_source, v_uv + vec2(-1.0, -1.0) * u_texel).rgb);
    float l_ne = luma(texture(u_source, v_uv + vec2(1.0, -1.0) * u_texel).rgb);
    float l_sw = luma(texture(u_source, v_uv + vec2(-1.0, 1.0) * u_texel).rgb);
    float l_se = luma(texture(u_source, v_uv + vec2(1.0, 1.0) * u_texel).rgb);
    float l_m = luma(centre);
    float lo = min(l_m, min(min(l_nw, l_ne), min(l_sw, l_se)));
    float hi = max(l_m, max(max(l_nw, l_ne), max(l_sw, l_se)));
    if (hi - lo < max(0.0312, hi * 0.125)) {
        o_color = vec4(centre, 1.0);
        return;
    }
    vec2 dir = vec2(-((l_nw + l_ne) - (l_sw + l_se)), (l_nw + l_sw) - (l_ne + l_se));
    float damp = max((l_nw + l_ne + l_sw + l_se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + damp), vec2(-8.0), vec2(8.0)) * u_texel;
    vec3 narrow = 0.5 * (texture(u_source, v_uv - dir / 6.0).rgb + texture(u_source, v_uv + dir / 6.0).rgb);
    vec3 wide = narrow * 0.5 + 0.25 * (texture(u_source, v_uv - dir * 0.5).rgb + texture(u_source, v_uv + dir * 0.5).rgb);
    float l_wide = luma(wide);
    o_color = vec4((l_wide < lo || l_wide > hi) ? narrow : wide, 1.0);
}
)";

// Positions are in the units of u_size with the origin at the top left and y growing downwards, so
// y is flipped for clip space. For a size of 800 by 600, (0, 0) maps to (-1, 1), (400, 300) to (0,
// 0) and (800, 600) to (1, -1). Neither part of u_size may be zero, as both are divisors. The
// colour attribute arrives with alpha first, which is how a 32-bit value with red in its top byte
// lies in little-endian memory, and wzyx restores rgba. Byte colours have to be set up as a
// normalised attribute to reach the shader as 0 to 1.
const char* const CANVAS_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_abgr;
uniform vec2 u_size;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_abgr.wzyx;
    gl_Position = vec4(a_position.x / u_size.x * 2.0 - 1.0, 1.0 - a_position.y / u_size.y * 2.0, 0.0, 1.0);
}
)";

// The vertex colour takes part in each mode. For an RGBA image it is a tint, so opaque white shows
// the image unchanged and a lower alpha fades it as a whole. For a coverage image only the red
// channel is read and only alpha is scaled: a colour with alpha 0.8 at coverage 0.5 comes out with
// alpha 0.4 and its rgb intact. A u_mode other than 1 or 2 draws the plain colour. Since rgb is
// not multiplied by the vertex alpha or the coverage, blending has to weigh the source by its
// alpha. Values pass through with no linear or sRGB conversion, so blending happens in whatever
// encoding the colours arrive in.
const char* const CANVAS_FRAGMENT = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
uniform sampler2D u_image;
uniform int u_mode;  // 0 colour only, 1 RGBA image, 2 coverage image
void main() {
    vec4 c = v_color;
    if (u_mode == 1) c *= texture(u_image, v_uv);
    else if (u_mode == 2) c.a *= texture(u_image, v_uv).r;
    o_color = c;
}
)";

// For a glow level whose weight is zero: its blur and the next level's halving as one pass along
// one axis, read texel by texel. The blur is the nine-tap gaussian the blur passes fold into five
// bilinear fetches, the halving the downsample's two bilinear taps half a texel either side, both
// with the edge texels repeated as the textures' clamping does; so the next level gets the
// values it would get from the blurred level, without that level being blurred at its size.
// Built with BY_TWO for a level exactly twice the next one along the axis (the usual case): the
// halving's taps then fall on two whole texels of weight one half each, and the pass is a fixed
// ten-tap kernel with the same weights, added in the same order, as the general loop's.
const char* const GLOW_BLUR_HALVE_FRAGMENT = R"(
out vec4 o_color;
uniform sampler2D u_source;
uniform ivec2 u_axis;         // (1, 0) across, (0, 1) down
uniform ivec2 u_source_size;  // texels of the source that hold the level
uniform float u_ratio;        // source texels per target texel along the axis
const float GAUSS[5] = float[5](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);
void main() {
    ivec2 here = ivec2(gl_FragCoord.xy);
    int along = u_axis.x == 1 ? here.x : here.y;
    int last = (u_axis.x == 1 ? u_source_size.x : u_source_size.y) - 1;
    ivec2 across = here * (ivec2(1) - u_axis);
#ifdef BY_TWO
    vec3 c = vec3(0.0);
    for (int k = 0; k < 10; ++k) {
        // Texel 2 * along - 4 + k, at k - 4 and k - 5 texels from the halving's two taps.
        int d0 = abs(k - 4);
        int d1 = abs(k - 5);
        float w = (d0 <= 4 ? 0.5 * GAUSS[d0] : 0.0) + (d1 <= 4 ? 0.5 * GAUSS[d1] : 0.0);
        c += texelFetch(u_source, across + u_axis * clamp(2 * along - 4 + k, 0, last), 0).rgb * w;
    }
    o_color = vec4(c, 1.0);
#else
    float centre = (float(along) + 0.5) * u_ratio;
    int taps[4];
    float weights[4];
    for (int t = 0; t < 2; ++t) {
        float p = centre + (t == 0 ? -1.0 : 0.0);
        float base = floor(p);
        float f = p - base;
        taps[2 * t] = clamp(int(base), 0, last);
        taps[2 * t + 1] = clamp(int(base) + 1, 0, last);
        weights[2 * t] = 0.5 * (1.0 - f);
        weights[2 * t + 1] = 0.5 * f;
    }
    vec3 c = vec3(0.0);
    for (int j = taps[0] - 4; j <= taps[3] + 4; ++j) {
        float w = 0.0;
        for (int k = 0; k < 4; ++k) {
            int d = abs(j - taps[k]);
            if (d <= 4) w += weights[k] * GAUSS[d];
        }
        c += texelFetch(u_source, across + u_axis * clamp(j, 0, last), 0).rgb * w;
    }
    o_color = vec4(c, 1.0);
#endif
}
)";

}  // namespace engine::render::glsl
