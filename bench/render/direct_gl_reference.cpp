/*
 * Draws a BenchScene with direct OpenGL 3.3 calls, as a yardstick for the renderer's benchmarks.
 * create builds the programs and targets its mode needs, load uploads the geometry and makes the
 * shadow map, and draw runs the passes: shadow depth, the scene into a half-float image, then
 * either one resolve or the sky, glow, tone map and FXAA. Both paths end in out_fbo_, which
 * read_image reads back. load has to come before draw, because the shadow framebuffer and the view
 * come from it, and a GL context must be current from create to the destructor.
 */
#include "bench/render/direct_gl_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine::render::bench {
namespace {

// The three instance rows are passed as columns and transposed, which rebuilds an affine matrix
// whose last row is 0, 0, 0, 1. The normal goes through the model matrix itself, which is right
// for rotation and uniform scale but not for uneven scale. v_shadow can be interpolated without a
// divide by w because the light's projection is orthographic.
const char* const SCENE_VS = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 5) in vec4 a_row0;
layout(location = 6) in vec4 a_row1;
layout(location = 7) in vec4 a_row2;
layout(location = 8) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view_projection;
uniform mat4 u_light_view_projection;
out vec3 v_normal;
out vec3 v_color;
out vec3 v_shadow;
void main() {
    mat4 inst = transpose(mat4(a_row0, a_row1, a_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    mat4 model = u_model * inst;
    vec4 world = model * vec4(a_position, 1.0);
    v_normal = mat3(model) * a_normal;
    v_color = a_color.rgb;
    v_shadow = (u_light_view_projection * world).xyz * 0.5 + 0.5;
    gl_Position = u_view_projection * world;
}
)";

const char* const SCENE_FS = R"(#version 330 core
in vec3 v_normal;
in vec3 v_color;
in vec3 v_shadow;
uniform vec3 u_color;
uniform vec3 u_sun;  // towards the sun
uniform sampler2DShadow u_shadow_map;
out vec4 o_color;
void main() {
    vec2 texel = 1.0 / vec2(textureSize(u_shadow_map, 0));
    float lit = 0.25 * (texture(u_shadow_map, v_shadow + vec3(-0.5, -0.5, 0.0) * vec3(texel, 1.0)) +
                        texture(u_shadow_map, v_shadow + vec3(0.5, -0.5, 0.0) * vec3(texel, 1.0)) +
                        texture(u_shadow_map, v_shadow + vec3(-0.5, 0.5, 0.0) * vec3(texel, 1.0)) +
                        texture(u_shadow_map, v_shadow + vec3(0.5, 0.5, 0.0) * vec3(texel, 1.0)));
    vec3 albedo = u_color * v_color;
    float diffuse = max(dot(normalize(v_normal), u_sun), 0.0) * lit;
    o_color = vec4(albedo * (0.3 + diffuse), 1.0);
}
)";

// Uses the same attribute locations as the scene shaders, so one vertex array serves both passes.
// The position must be built from the same model and instance product, or shadows would part from
// their objects.
const char* const DEPTH_VS = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 5) in vec4 a_row0;
layout(location = 6) in vec4 a_row1;
layout(location = 7) in vec4 a_row2;
uniform mat4 u_model;
uniform mat4 u_view_projection;
void main() {
    mat4 inst = transpose(mat4(a_row0, a_row1, a_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    gl_Position = u_view_projection * (u_model * inst * vec4(a_position, 1.0));
}
)";

// Nothing to output: depth is written by the fixed part of the pipeline and the shadow framebuffer
// has no colour attachment.
const char* const DEPTH_FS = R"(#version 330 core
void main() {}
)";

// Makes one triangle from the vertex number alone, with no buffers. Vertices 0, 1 and 2 give p =
// (0,0), (2,0) and (0,2), so clip positions (-1,-1), (3,-1) and (-1,3): the screen is covered and
// v_uv runs from 0 to 1 across it. The order is counter-clockwise, so the triangle survives
// back-face culling, which is still on in the plain and featured resolve.
const char* const RESOLVE_VS = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Encodes to sRGB by hand, since the target is a plain 8-bit texture. step picks the straight part
// of the curve below 0.0031308 and the power part from there on; a linear 0.5 becomes about 0.735.
const char* const RESOLVE_FS = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_hdr;
out vec4 o_color;
void main() {
    vec3 c = clamp(texture(u_hdr, v_uv).rgb, 0.0, 1.0);
    o_color = vec4(mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c)), 1.0);
}
)";

// The featured mode: the renderer's own features written straight in GL, so that the renderer's
// lean path is compared with a program doing the same work. Per fragment, from the world
// position: the 4-tap filtered shadow looked up with the renderer's push along the normal and
// faded with the distance, the renderer's physically based sun (GGX distribution, Schlick
// geometry and Fresnel) over its ambient term with the sky the faces mirror; then a tone map
// pass with exposure and the linear curve into sRGB.
const char* const FEATURED_VS = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 5) in vec4 a_row0;
layout(location = 6) in vec4 a_row1;
layout(location = 7) in vec4 a_row2;
layout(location = 8) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_color;
void main() {
    mat4 inst = transpose(mat4(a_row0, a_row1, a_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    mat4 model = u_model * inst;
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = mat3(model) * a_normal;
    v_color = a_color.rgb;
    gl_Position = u_view_projection * world;
}
)";

// Built with EFFECTS for the effects mode: the shadow from one of four cascades, then the fog.
const char* const FEATURED_FS = R"(
#define PI 3.14159265
in vec3 v_world;
in vec3 v_normal;
in vec3 v_color;
uniform vec3 u_color;
uniform vec3 u_sun;          // towards the sun
uniform vec3 u_sun_color;    // linear colour * energy
uniform vec3 u_ambient;      // linear colour * energy
uniform vec3 u_camera;
uniform vec4 u_shadow;       // metres per texel * bias, fade start, max distance
uniform vec3 u_forward;
uniform mat4 u_light_view_projection;
uniform sampler2DShadow u_shadow_map;
#ifdef EFFECTS
uniform mat4 u_cascades[4];  // world to each cascade's clip space
uniform vec4 u_splits;       // far distance of the first three cascades, then the largest float
uniform vec4 u_texels;       // push off the surface in each cascade: metres per texel * bias
uniform vec4 u_fog;          // begin, end, curve, density
uniform vec4 u_fog_color;    // linear colour * energy, sun scatter
#endif
out vec4 o_color;

float sun_shadow(vec3 n) {
    float depth = dot(v_world - u_camera, u_forward);
    if (depth > u_shadow.z) return 1.0;
#ifdef EFFECTS
    // Four squares of one atlas, the first at the bottom left, across then up.
    int c = int(depth > u_splits.x) + int(depth > u_splits.y) + int(depth > u_splits.z);
    vec3 ndc = (u_cascades[c] * vec4(v_world + n * u_texels[c], 1.0)).xyz * 0.5 + 0.5;
    if (ndc.z >= 1.0) return 1.0;
    vec2 uv = (vec2(float(c & 1), float(c >> 1)) + clamp(ndc.xy, 0.0, 1.0)) * 0.5;
#else
    vec3 ndc = (u_light_view_projection * vec4(v_world + n * u_shadow.x, 1.0)).xyz * 0.5 + 0.5;
    if (ndc.z >= 1.0) return 1.0;
    vec2 uv = clamp(ndc.xy, 0.0, 1.0);
#endif
    vec2 texel = 1.0 / vec2(textureSize(u_shadow_map, 0));
    float lit = 0.25 * (texture(u_shadow_map, vec3(uv + vec2(-0.5, -0.5) * texel, ndc.z)) +
                        texture(u_shadow_map, vec3(uv + vec2(0.5, -0.5) * texel, ndc.z)) +
                        texture(u_shadow_map, vec3(uv + vec2(-0.5, 0.5) * texel, ndc.z)) +
                        texture(u_shadow_map, vec3(uv + vec2(0.5, 0.5) * texel, ndc.z)));
    return mix(lit, 1.0, smoothstep(u_shadow.y, u_shadow.z, depth));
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
    float m = 1.0 - max(dot(h, v), 0.0);
    float m2 = m * m;
    vec3 fresnel = f0 + (1.0 - f0) * (m2 * m2 * m);
    vec3 highlight = distribution * geometry * fresnel / (4.0 * ndv * ndl + 1e-4);
    vec3 diffuse = (1.0 - fresnel) * (1.0 - metallic) * albedo;
    return (diffuse + highlight * PI * specular * 2.0) * ndl;
}

// The renderer's ambient reflection of a matte dielectric: a Fresnel of 0.04 times the sky.
vec3 ambient_reflection(vec3 n, vec3 v) {
    float up = reflect(-v, n).y;
    return vec3(0.04) * mix(0.15, 1.0, smoothstep(-0.4, 0.6, up));
}

void main() {
    vec3 n = normalize(v_normal) * (gl_FrontFacing ? 1.0 : -1.0);
    vec3 v = normalize(u_camera - v_world);
    vec3 albedo = u_color * v_color;
    vec3 mirrored = ambient_reflection(n, v);
    vec3 color = (albedo * (1.0 - mirrored) + mirrored) * u_ambient;
    color += brdf(n, v, u_sun, albedo, 1.0, 0.0, 0.5) * u_sun_color * sun_shadow(n);
#ifdef EFFECTS
    vec3 offset = v_world - u_camera;
    float dist = length(offset);
    float t = clamp((dist - u_fog.x) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0);
    float towards_sun = pow(max(dot(offset / max(dist, 1e-4), u_sun), 0.0), 8.0);
    vec3 fog = u_fog_color.rgb + u_sun_color * u_fog_color.a * towards_sun;
    color = mix(color, fog, pow(t, u_fog.z) * u_fog.w);
#endif
    o_color = vec4(color, 1.0);
}
)";

// The effects mode's other passes. The sky: a full-screen triangle at the far plane, drawn where
// nothing stands, its gradient from the view ray with the sun's disc and the fog's share.
const char* const SKY_VS = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The pixel is carried back to the near and far planes, each divided by its w, and the difference
// is the view ray. c is the angle from the horizon, 0 there and 1 straight up or down. The curve
// climbs fast: at c = 0.1, nine degrees up, k is 1 - 0.9^6.67, about 0.5, so half the way to the
// top colour is already covered. The sun's edge fades between 0.4 and 0.5 degrees from its centre.
const char* const SKY_FS = R"(#version 330 core
#define PI 3.14159265
in vec2 v_uv;
uniform mat4 u_inverse_view_projection;
uniform vec3 u_sun;  // towards the sun
out vec4 o_color;
// The default sky in linear colours, its curve 0.15, a disc of 1 degree at 16 times the sun's
// white, the fog colour over a share of 0.
const vec3 TOP = vec3(0.0134, 0.0890, 0.4919);
const vec3 HORIZON = vec3(0.2330, 0.4064, 0.6739);
const vec3 GROUND_BOTTOM = vec3(0.0331, 0.0245, 0.0153);
const vec3 FOG = vec3(0.2330, 0.4064, 0.6739);
void main() {
    vec4 near = u_inverse_view_projection * vec4(v_uv * 2.0 - 1.0, -1.0, 1.0);
    vec4 far = u_inverse_view_projection * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    float c = 1.0 - acos(clamp(abs(dir.y), 0.0, 1.0)) / (PI * 0.5);
    float k = clamp(1.0 - pow(1.0 - c, 1.0 / 0.15), 0.0, 1.0);
    vec3 color = dir.y >= 0.0 ? mix(HORIZON, TOP, k) : mix(HORIZON, GROUND_BOTTOM, k);
    float half_angle = radians(0.5);
    float angle = acos(clamp(dot(dir, u_sun), -1.0, 1.0));
    color = mix(color, vec3(16.0), 1.0 - smoothstep(half_angle * 0.8, half_angle, angle));
    color = mix(color, FOG, 0.0);
    o_color = vec4(color, 1.0);
}
)";

// Halves the image with four bilinear taps; the first level keeps only what is over the
// threshold, scaled (threshold 1, scale 2, strength 1, no bloom, exposure 1).
const char* const DOWN_FS = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_texel;  // half a texel of the source
uniform int u_bright;
out vec4 o_color;
void main() {
    vec2 o = u_texel;
    vec3 c = 0.25 * (texture(u_source, v_uv - o).rgb + texture(u_source, v_uv + vec2(o.x, -o.y)).rgb +
                     texture(u_source, v_uv + vec2(-o.x, o.y)).rgb + texture(u_source, v_uv + o).rgb);
    if (u_bright == 1) {
        float luma = max(c.r, max(c.g, c.b));
        c = c * (max(luma - 1.0, 0.0) / max(luma, 1e-4)) * 2.0;
    }
    o_color = vec4(c, 1.0);
}
)";

// A nine-tap gaussian along one axis, in five bilinear fetches.
const char* const BLUR_FS = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_step;
out vec4 o_color;
void main() {
    vec3 c = texture(u_source, v_uv).rgb * 0.227027;
    c += (texture(u_source, v_uv + u_step * 1.384615).rgb + texture(u_source, v_uv - u_step * 1.384615).rgb) * 0.316216;
    c += (texture(u_source, v_uv + u_step * 3.230769).rgb + texture(u_source, v_uv - u_step * 3.230769).rgb) * 0.070270;
    o_color = vec4(c, 1.0);
}
)";

// The image with the blurred levels added (weights 0.8, 0.8, 0.4 and 0.2 for the levels past the
// first), the filmic curve over its value at white, into sRGB.
const char* const TONE_FS = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_hdr;
uniform sampler2D u_glow1;
uniform sampler2D u_glow2;
uniform sampler2D u_glow3;
uniform sampler2D u_glow4;
uniform float u_white;  // the curve at the white point
out vec4 o_color;
vec3 filmic(vec3 x) {
    const float A = 0.22, B = 0.30, C = 0.10, D = 0.20, E = 0.01, F = 0.30;
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
void main() {
    vec3 c = texture(u_hdr, v_uv).rgb;
    c += texture(u_glow1, v_uv).rgb * 0.8 + texture(u_glow2, v_uv).rgb * 0.8 + texture(u_glow3, v_uv).rgb * 0.4 +
         texture(u_glow4, v_uv).rgb * 0.2;
    c = clamp(filmic(max(c, vec3(0.0)) * 2.0) / u_white, 0.0, 1.0);
    o_color = vec4(mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c)), 1.0);
}
)";

// FXAA's fast form: the edge's direction from the luma of the four diagonal neighbours, a blur
// along it of two or four taps, the wider kept while it stays within the neighbourhood's range.
const char* const FXAA_FS = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_texel;
out vec4 o_color;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec3 m = texture(u_source, v_uv).rgb;
    float nw = luma(texture(u_source, v_uv - u_texel).rgb);
    float ne = luma(texture(u_source, v_uv + vec2(u_texel.x, -u_texel.y)).rgb);
    float sw = luma(texture(u_source, v_uv + vec2(-u_texel.x, u_texel.y)).rgb);
    float se = luma(texture(u_source, v_uv + u_texel).rgb);
    float lm = luma(m);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.0312, hi * 0.125)) {
        o_color = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float damp = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + damp), vec2(-8.0), vec2(8.0)) * u_texel;
    vec3 a = 0.5 * (texture(u_source, v_uv - dir / 6.0).rgb + texture(u_source, v_uv + dir / 6.0).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(u_source, v_uv - dir * 0.5).rgb + texture(u_source, v_uv + dir * 0.5).rgb);
    float lb = luma(b);
    o_color = vec4(lb < lo || lb > hi ? a : b, 1.0);
}
)";

// Exposure is applied before the clamp, so it decides which values clip. At the exposure of 1 that
// draw sets, the result matches RESOLVE_FS.
const char* const TONEMAP_FS = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_hdr;
uniform float u_exposure;
out vec4 o_color;
void main() {
    vec3 c = clamp(max(texture(u_hdr, v_uv).rgb * u_exposure, vec3(0.0)), 0.0, 1.0);
    o_color = vec4(mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c)), 1.0);
}
)";

// Gives the shader's name even when compilation fails; the failure is reported on stderr, and a
// program linked from that shader will not link. The caller owns the name and deletes it.
GLuint compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "DirectGlReference : shader refusé : %s\n", log);
    }
    return shader;
}

// Returns 0 when no program can be created. Otherwise the caller owns the result and the
// destructor deletes it.
GLuint program(const char* vs, const char* fs) {
    const GLuint p = glCreateProgram();
    if (!p) return 0;
    const GLuint v = compile(GL_VERTEX_SHADER, vs);
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The shaders are still attached, so this only marks them; GL frees them when the program is
    // deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// The inverse of the sRGB encoding in the resolve shaders, channel by channel: 0.5 becomes about
// 0.214. The lighting multiplies colours, which is only right on linear values.
glm::vec3 to_linear(glm::vec3 c) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) out[i] = c[i] <= 0.04045f ? c[i] / 12.92f : std::pow((c[i] + 0.055f) / 1.055f, 2.4f);
    return out;
}

// Gives the six clip planes of a view-projection matrix in world space, normals pointing inwards:
// left, right, bottom, top, near, far. A point is inside when -w <= x, y, z <= w, so each plane is
// the matrix's last row plus or minus another one. The transpose is there because glm indexes
// columns and the rows are needed.
std::array<glm::vec4, 6> planes_of(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // Dividing by the normal's length turns the plane equation into a distance in metres, which
    // sphere_inside compares with a radius.
    for (glm::vec4& plane : p) plane /= glm::length(glm::vec3(plane));
    return p;
}

// Rejects a sphere only when it lies wholly behind one plane. One near a corner can pass while
// outside, which costs a draw call but does not drop a visible object. planes must point at six
// entries.
bool sphere_inside(const glm::vec4* planes, glm::vec3 c, float r) {
    for (int i = 0; i < 6; ++i) {
        if (glm::dot(glm::vec3(planes[i]), c) + planes[i].w < -r) return false;
    }
    return true;
}

// Allocates storage without filling it, so a pass has to write the texture before another reads
// it. The texture stays bound to the active unit on return.
GLuint color_target(GLint internal, GLenum type, int w, int h, GLint filter = GL_NEAREST) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, GL_RGBA, type, nullptr);
    // Only level 0 exists, and GL's default minifying filter expects mipmaps; without this the
    // texture would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

// Colour only, with no depth buffer, which is enough for full-screen passes. The new framebuffer
// stays bound on return.
GLuint framebuffer_of(GLuint tex) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    return fbo;
}

// glUniform calls act on the current program, so it is made current first. It is left current, and
// init_effects relies on that when it sets u_white.
void sampler(GLuint program, const char* name, int unit) {
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, name), unit);
}

// The filmic curve at a white point of 1, which the tone map divides by.
float filmic_at_white() {
    // These must equal the constants in TONE_FS, so that a colour of 1 divided by this value comes
    // out as 1.
    const float A = 0.22f, B = 0.30f, C = 0.10f, D = 0.20f, E = 0.01f, F = 0.30f;
    // The white point of 1 times the factor of 2 that TONE_FS applies before its curve. The result
    // is about 0.578.
    const float w = 2.0f;
    return ((w * (A * w + C * B) + D * E) / (w * (A * w + B) + D * F)) - E / F;
}

}  // namespace

std::unique_ptr<DirectGlReference> DirectGlReference::create(int width, int height, ReferenceMode mode) {
    std::unique_ptr<DirectGlReference> out(new DirectGlReference());
    // Has to be set before init, which picks the shaders and targets by mode.
    out->mode_ = mode;
    out->init(width, height);
    return out;
}

// Builds what does not depend on the scene. The shadow map waits for load, which knows its size.
// The framebuffer and program bindings are reset to 0 at the end.
void DirectGlReference::init(int width, int height) {
    width_ = width;
    height_ = height;
    const bool featured = mode_ != ReferenceMode::plain;
    // #version must come before any other statement in a shader, so FEATURED_FS carries none and
    // the version line is joined on here, with the EFFECTS switch between the two.
    const std::string featured_fs =
        std::string("#version 330 core\n") + (mode_ == ReferenceMode::effects ? "#define EFFECTS\n" : "") + FEATURED_FS;
    scene_program_ = featured ? program(FEATURED_VS, featured_fs.c_str()) : program(SCENE_VS, SCENE_FS);
    depth_program_ = program(DEPTH_VS, DEPTH_FS);
    resolve_program_ = program(RESOLVE_VS, featured ? TONEMAP_FS : RESOLVE_FS);
    // Samplers start at unit 0, so the plain programs need no such assignment. The locations
    // looked up here are used by draw only outside the plain mode.
    if (featured) {
        glUseProgram(scene_program_);
        glUniform1i(glGetUniformLocation(scene_program_, "u_shadow_map"), 0);
        glUseProgram(resolve_program_);
        glUniform1i(glGetUniformLocation(resolve_program_, "u_hdr"), 0);
        scene_sun_color_ = glGetUniformLocation(scene_program_, "u_sun_color");
        scene_ambient_ = glGetUniformLocation(scene_program_, "u_ambient");
        scene_camera_ = glGetUniformLocation(scene_program_, "u_camera");
        scene_forward_ = glGetUniformLocation(scene_program_, "u_forward");
        scene_shadow_ = glGetUniformLocation(scene_program_, "u_shadow");
        resolve_exposure_ = glGetUniformLocation(resolve_program_, "u_exposure");
        glUseProgram(0);
    }
    // Looked up for all modes. A uniform the program does not use gives -1, and setting location
    // -1 is silently ignored; that is why draw can set u_light_view_projection even in the effects
    // mode, whose shader reads the cascades instead.
    scene_model_ = glGetUniformLocation(scene_program_, "u_model");
    scene_color_ = glGetUniformLocation(scene_program_, "u_color");
    scene_vp_ = glGetUniformLocation(scene_program_, "u_view_projection");
    scene_light_ = glGetUniformLocation(scene_program_, "u_light_view_projection");
    scene_sun_ = glGetUniformLocation(scene_program_, "u_sun");
    depth_model_ = glGetUniformLocation(depth_program_, "u_model");
    depth_vp_ = glGetUniformLocation(depth_program_, "u_view_projection");
    // Half floats keep light above 1, which the glow pass picks out and the tone maps compress or
    // clip.
    hdr_tex_ = color_target(GL_RGBA16F, GL_HALF_FLOAT, width, height);
    glGenRenderbuffers(1, &hdr_depth_);
    // The scene's depth is tested but never sampled, so a renderbuffer does in place of a texture.
    glBindRenderbuffer(GL_RENDERBUFFER, hdr_depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &hdr_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, hdr_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, hdr_tex_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, hdr_depth_);
    out_tex_ = color_target(GL_RGBA8, GL_UNSIGNED_BYTE, width, height);
    glGenFramebuffers(1, &out_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, out_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, out_tex_, 0);
    // The core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes. The full-screen triangles use this one.
    glGenVertexArrays(1, &empty_vao_);
    // Must follow the creation of hdr_tex_ and of the scene program: it changes the filter of the
    // first and looks up uniforms in the second.
    if (mode_ == ReferenceMode::effects) init_effects();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
}

// Adds what only the effects mode needs: the cascade and fog uniforms, the sky, glow, tone map and
// FXAA programs, and their targets.
void DirectGlReference::init_effects() {
    scene_cascades_ = glGetUniformLocation(scene_program_, "u_cascades");
    scene_splits_ = glGetUniformLocation(scene_program_, "u_splits");
    scene_texels_ = glGetUniformLocation(scene_program_, "u_texels");
    scene_fog_ = glGetUniformLocation(scene_program_, "u_fog");
    scene_fog_color_ = glGetUniformLocation(scene_program_, "u_fog_color");
    sky_program_ = program(SKY_VS, SKY_FS);
    sky_inverse_ = glGetUniformLocation(sky_program_, "u_inverse_view_projection");
    sky_sun_ = glGetUniformLocation(sky_program_, "u_sun");
    down_program_ = program(RESOLVE_VS, DOWN_FS);
    sampler(down_program_, "u_source", 0);
    down_texel_ = glGetUniformLocation(down_program_, "u_texel");
    down_bright_ = glGetUniformLocation(down_program_, "u_bright");
    blur_program_ = program(RESOLVE_VS, BLUR_FS);
    sampler(blur_program_, "u_source", 0);
    blur_step_ = glGetUniformLocation(blur_program_, "u_step");
    tone_program_ = program(RESOLVE_VS, TONE_FS);
    const char* levels[] = {"u_hdr", "u_glow1", "u_glow2", "u_glow3", "u_glow4"};
    // Unit i for name i: the image on 0 and glow level n on unit n. draw_post binds its textures
    // in the same order.
    for (int i = 0; i < 5; ++i) sampler(tone_program_, levels[i], i);
    // Goes to tone_program_, which the last call to sampler left current. The value is constant,
    // so once is enough.
    glUniform1f(glGetUniformLocation(tone_program_, "u_white"), filmic_at_white());
    fxaa_program_ = program(RESOLVE_VS, FXAA_FS);
    sampler(fxaa_program_, "u_source", 0);
    fxaa_texel_ = glGetUniformLocation(fxaa_program_, "u_texel");
    // The glow chain reads its levels filtered; the tone map reads the image as the renderer
    // does, filtered too.
    glBindTexture(GL_TEXTURE_2D, hdr_tex_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    int w = width_, h = height_;
    for (auto& level : glow_) {
        // Each level halves the one before, rounding down: 1920 x 1080 gives 960 x 540, 480 x 270,
        // 240 x 135, then 120 x 67. The floor of 1 keeps a small image from asking for an empty
        // texture.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        // Two targets per level: the first holds the level's result, the second the half-blurred
        // image between the two blur directions.
        for (Target& t : level) {
            t.tex = color_target(GL_RGBA16F, GL_HALF_FLOAT, w, h, GL_LINEAR);
            t.fbo = framebuffer_of(t.tex);
            t.width = w;
            t.height = h;
        }
    }
    // Holds the tone-mapped image for FXAA. It needs linear filtering because FXAA samples between
    // texels along an edge.
    ldr_.tex = color_target(GL_RGBA8, GL_UNSIGNED_BYTE, width_, height_, GL_LINEAR);
    ldr_.fbo = framebuffer_of(ldr_.tex);
    ldr_.width = width_;
    ldr_.height = height_;
}

// Needs the GL context still current. Names that were not created in the chosen mode count on
// being 0, which the glDelete calls for textures, buffers and framebuffers ignore.
DirectGlReference::~DirectGlReference() {
    for (Object& o : objects_) {
        glDeleteVertexArrays(1, &o.vao);
        const GLuint buffers[3] = {o.vbo, o.ibo, o.instance_vbo};
        glDeleteBuffers(3, buffers);
    }
    const GLuint textures[3] = {shadow_tex_, hdr_tex_, out_tex_};
    glDeleteTextures(3, textures);
    const GLuint fbos[3] = {shadow_fbo_, hdr_fbo_, out_fbo_};
    glDeleteFramebuffers(3, fbos);
    glDeleteRenderbuffers(1, &hdr_depth_);
    glDeleteVertexArrays(1, &empty_vao_);
    for (const GLuint p : {scene_program_, depth_program_, resolve_program_, sky_program_, down_program_, blur_program_,
                           tone_program_, fxaa_program_}) {
        if (p) glDeleteProgram(p);
    }
    for (auto& level : glow_) {
        for (const Target& t : level) {
            glDeleteTextures(1, &t.tex);
            glDeleteFramebuffers(1, &t.fbo);
        }
    }
    glDeleteTextures(1, &ldr_.tex);
    glDeleteFramebuffers(1, &ldr_.fbo);
}

// Fills the object's buffers, its world-space culling sphere and its index count. It leaves the
// object's vertex array bound on purpose, so that load can add the instance attributes to it; the
// caller unbinds it.
void DirectGlReference::upload(Object& o, const SurfaceArrays& a, glm::mat4 transform) {
    std::vector<float> vertices;
    vertices.reserve(a.positions.size() * 6);
    Aabb box;
    for (size_t i = 0; i < a.positions.size(); ++i) {
        // A mesh with too few normals gets upward ones instead of a read past the end.
        const glm::vec3 n = i < a.normals.size() ? a.normals[i] : glm::vec3(0, 1, 0);
        vertices.insert(vertices.end(), {a.positions[i].x, a.positions[i].y, a.positions[i].z, n.x, n.y, n.z});
        box.expand(a.positions[i]);
    }
    // The box is taken to world space first, so the culling sphere needs no transform while
    // drawing.
    const Aabb world = transform_aabb(transform, box);
    o.center = world.center();
    o.radius = glm::length(world.extent());
    o.transform = transform;
    glGenVertexArrays(1, &o.vao);
    glBindVertexArray(o.vao);
    glGenBuffers(1, &o.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, o.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Six floats per vertex, so a stride of 24 bytes with the normal at byte 12. The call records
    // the buffer bound to GL_ARRAY_BUFFER at this moment, which is why the buffer is bound before
    // it.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    glGenBuffers(1, &o.ibo);
    // The index buffer binding belongs to the vertex array, so this must happen while o.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, o.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(a.indices.size() * sizeof(uint32_t)), a.indices.data(),
                 GL_STATIC_DRAW);
    // Counts indices, not triangles: a box of 12 triangles has 36.
    o.count = static_cast<GLsizei>(a.indices.size());
}

// Meant to be called once, after create: objects are appended to the list and the shadow map is
// created here. Each object becomes one draw call, and the whole instance list becomes one more.
void DirectGlReference::load(const BenchScene& scene) {
    for (const BenchObject& source : scene.objects) {
        Object o;
        upload(o, source.arrays, source.transform);
        // The scene gives object colours in sRGB. Instance colours further down are already linear
        // and go in unchanged.
        o.color = to_linear(glm::vec3(source.color));
        o.visible_end = source.visible_end;
        // Unbound before the next upload, so that later buffer bindings cannot alter this object's
        // vertex array.
        glBindVertexArray(0);
        objects_.push_back(o);
    }
    const BenchInstances& inst = scene.instances;
    if (!inst.transforms.empty()) {
        Object o;
        // The identity, because the instance matrices place the boxes by themselves. The sphere
        // upload computes covers a single box at the origin and is replaced below.
        upload(o, inst.arrays, glm::mat4(1.0f));
        std::vector<float> data;
        Aabb box;
        Aabb local;
        for (const glm::vec3& p : inst.arrays.positions) local.expand(p);
        for (size_t i = 0; i < inst.transforms.size(); ++i) {
            // Transposed so that t[r] is row r. The first three rows are stored and the fourth, 0,
            // 0, 0, 1, is put back by the shader. With the colour that makes 16 floats per
            // instance.
            const glm::mat4 t = glm::transpose(inst.transforms[i]);
            for (int r = 0; r < 3; ++r) data.insert(data.end(), {t[r].x, t[r].y, t[r].z, t[r].w});
            // White leaves the object's own colour as it is when an instance has none.
            const glm::vec4 c = i < inst.colors.size() ? inst.colors[i] : glm::vec4(1.0f);
            data.insert(data.end(), {c.r, c.g, c.b, c.a});
            box.merge(transform_aabb(inst.transforms[i], local));
        }
        // One sphere around the whole group, since it is drawn by a single call and so is culled
        // as a whole.
        o.center = box.center();
        o.radius = glm::length(box.extent());
        glGenBuffers(1, &o.instance_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, o.instance_vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        for (GLuint k = 0; k < 4; ++k) {
            // Locations 5 to 7 take the matrix rows and 8 the colour, at bytes 0, 16, 32 and 48 of
            // each 64-byte instance, matching the layout in the vertex shaders.
            glEnableVertexAttribArray(5 + k);
            glVertexAttribPointer(5 + k, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                  reinterpret_cast<const void*>(k * 4 * sizeof(float)));
            // Steps the attribute once per instance; at the default of 0 it would step with each
            // vertex.
            glVertexAttribDivisor(5 + k, 1);
        }
        o.instances = static_cast<GLsizei>(inst.transforms.size());
        glBindVertexArray(0);
        objects_.push_back(o);
    }
    view_.camera = scene.camera;
    view_.fov = scene.fov;
    view_.near = scene.near;
    view_.far = scene.far;
    // The shaders take dot products with this vector without normalising it, and the light's eye
    // point is placed along it. It must not be zero.
    view_.sun_direction = glm::normalize(scene.sun_direction);
    view_.shadow_distance = scene.shadow_distance;
    view_.shadow_size = scene.shadow_size;
    glGenTextures(1, &shadow_tex_);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, scene.shadow_size, scene.shadow_size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a lookup through sampler2DShadow return the result of a depth comparison, not the
    // depth. With linear filtering the comparisons of neighbouring texels are blended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // The result is 1, lit, when the fragment is no farther from the light than the stored caster.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
    // There is no colour attachment to draw into. The setting belongs to this framebuffer, so
    // making it once here is enough.
    glDrawBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// One square map around the sphere holding the camera's view up to the shadow distance.
void DirectGlReference::fit_shadow() {
    // Also sets view_projection_, which the scene, the sky and the camera culling use. That is why
    // draw calls this even when the cascades replace the single map.
    const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    const glm::mat4 projection = glm::perspective(glm::radians(view_.fov), aspect, view_.near, view_.far);
    view_projection_ = projection * glm::inverse(view_.camera);
    // Nothing past the camera's far plane is drawn, so the map is not stretched to cover it.
    const float far = std::min(view_.shadow_distance, view_.far);
    const float ty = std::tan(glm::radians(view_.fov) * 0.5f);
    const glm::vec3 eye(view_.camera[3]);
    const glm::vec3 forward = -glm::vec3(view_.camera[2]);
    const glm::vec3 right(view_.camera[0]);
    const glm::vec3 up(view_.camera[1]);
    glm::vec3 center{0.0f};
    std::array<glm::vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // The first four corners are on the near plane. Bit 0 of i picks right or left and bit 1
        // top or bottom, so corner 5 is far, right and bottom.
        const float d = i < 4 ? view_.near : far;
        corners[i] = eye + forward * d + right * (d * ty * aspect * ((i & 1) ? 1.0f : -1.0f)) +
                     up * (d * ty * ((i & 2) ? 1.0f : -1.0f));
        center += corners[i] / 8.0f;
    }
    float radius = 0.0f;
    // A sphere keeps its size when the camera turns, so the map covers the same number of metres
    // per texel from any angle.
    for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - center));
    const glm::vec3 dir = view_.sun_direction;
    // lookAt cannot build its axes when the view direction is parallel to the up vector. Within
    // about 8 degrees of vertical another up vector is used.
    const glm::vec3 light_up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
    // Moves the light's eye 1000 m beyond the sphere, so that casters between the sun and the
    // visible region land in the map too. With a radius of 500 the eye is 1500 m from the centre
    // and the sphere fills depths 1000 to 2000.
    const float reach = radius + 1000.0f;
    const glm::mat4 light_view = glm::lookAt(center - dir * reach, center, light_up);
    shadow_radius_ = radius;
    light_view_projection_ = glm::ortho(-radius, radius, -radius, radius, 0.0f, reach + radius) * light_view;
}

// The renderer's four slices (a tenth, a fifth and half of the shadow distance, then all of it),
// each in a square around the sphere holding it.
void DirectGlReference::fit_cascades() {
    // Repeats the fit of fit_shadow for each slice of the view, so the near slices get small
    // spheres and fine texels.
    const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    const float far = std::min(view_.shadow_distance, view_.far);
    const float ty = std::tan(glm::radians(view_.fov) * 0.5f);
    const glm::vec3 eye(view_.camera[3]);
    const glm::vec3 forward = -glm::vec3(view_.camera[2]);
    const glm::vec3 right(view_.camera[0]);
    const glm::vec3 up(view_.camera[1]);
    const glm::vec3 dir = view_.sun_direction;
    const glm::vec3 light_up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
    const float fractions[CASCADES] = {0.1f, 0.2f, 0.5f, 1.0f};
    float near = view_.near;
    for (int c = 0; c < CASCADES; ++c) {
        // With the default shadow distance of 400 m the slices end at 40, 80, 200 and 400 m.
        const float split = fractions[c] * far;
        glm::vec3 center{0.0f};
        std::array<glm::vec3, 8> corners;
        for (int i = 0; i < 8; ++i) {
            const float d = i < 4 ? near : split;
            corners[i] = eye + forward * d + right * (d * ty * aspect * ((i & 1) ? 1.0f : -1.0f)) +
                         up * (d * ty * ((i & 2) ? 1.0f : -1.0f));
            center += corners[i] / 8.0f;
        }
        float radius = 0.0f;
        for (const glm::vec3& p : corners) radius = std::max(radius, glm::length(p - center));
        const float reach = radius + 1000.0f;
        const glm::mat4 light_view = glm::lookAt(center - dir * reach, center, light_up);
        cascade_view_projection_[c] = glm::ortho(-radius, radius, -radius, radius, 0.0f, reach + radius) * light_view;
        cascade_split_[c] = split;
        // A cascade owns a quarter of the map, so half its width: 2048 texels of 4096. A radius of
        // 100 m gives 200 / 2048, about 0.1 m per texel.
        cascade_texel_[c] = 2.0f * radius / (static_cast<float>(view_.shadow_size) * 0.5f);
        // The next slice starts where this one ends, which leaves no gap between cascades.
        near = split;
    }
}

// Renders depth from the light, into the whole map or into four tiles of it. The matrices must
// have been fitted for this frame.
void DirectGlReference::draw_shadows() {
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glViewport(0, 0, view_.shadow_size, view_.shadow_size);
    // A clear covers the whole target whatever the viewport is, so one is enough for the four
    // tiles.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on slanted faces, so that a surface does
    // not shadow itself through rounding in the 16-bit map.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth_program_);
    if (mode_ != ReferenceMode::effects) {
        glUniformMatrix4fv(depth_vp_, 1, GL_FALSE, glm::value_ptr(light_view_projection_));
        const std::array<glm::vec4, 6> light_planes = planes_of(light_view_projection_);
        // Casters are culled against the light's volume, not the camera's: an object out of view
        // may still throw a shadow into it.
        draw_objects(true, light_planes.data());
    } else {
        const int tile = view_.shadow_size / 2;
        for (int c = 0; c < CASCADES; ++c) {
            // Cascade 0 goes bottom left, 1 bottom right, 2 top left, 3 top right. sun_shadow in
            // FEATURED_FS finds its tile with the same two bits, so the two must change together.
            glViewport((c & 1) * tile, (c >> 1) * tile, tile, tile);
            glUniformMatrix4fv(depth_vp_, 1, GL_FALSE, glm::value_ptr(cascade_view_projection_[c]));
            const std::array<glm::vec4, 6> light_planes = planes_of(cascade_view_projection_[c]);
            draw_objects(true, light_planes.data());
        }
    }
    // Switched off so that the scene's own depth is not shifted.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Fills the pixels no object covered, so it runs after the objects and against their depth buffer.
void DirectGlReference::draw_sky() {
    // The sky lies at depth 1, the same value the buffer was cleared to; with GL_LESS it would
    // fail everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_program_);
    glUniformMatrix4fv(sky_inverse_, 1, GL_FALSE, glm::value_ptr(glm::inverse(view_projection_)));
    // Negated because sun_direction is the way the light travels and the shader wants the way
    // towards the sun.
    glUniform3fv(sky_sun_, 1, glm::value_ptr(-view_.sun_direction));
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Depth function and mask go back to what draw set. Culling stays off, and draw turns it off
    // for the passes that follow anyway.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

// Takes the lit image in hdr_tex_ through glow, tone map and FXAA into out_fbo_. draw turns depth
// testing and culling off before calling it.
void DirectGlReference::draw_post() {
    const auto into = [](const Target& t) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glViewport(0, 0, t.width, t.height);
    };
    glBindVertexArray(empty_vao_);
    glActiveTexture(GL_TEXTURE0);
    // The first level keeps what is bright, unblurred (its weight is zero); each next one is
    // halved from the level before and blurred across, then down.
    glUseProgram(down_program_);
    int source_w = width_, source_h = height_;
    GLuint source = hdr_tex_;
    for (int level = 0; level < GLOW_LEVELS; ++level) {
        Target& out = glow_[level][0];
        glUseProgram(down_program_);
        into(out);
        // Half a texel of the source, not of the target. When the source size is even, a target
        // pixel's centre falls where four source texels meet, so the four taps hit their centres
        // and average them exactly.
        glUniform2f(down_texel_, 0.5f / static_cast<float>(source_w), 0.5f / static_cast<float>(source_h));
        glUniform1i(down_bright_, level == 0 ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, source);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        if (level > 0) {
            glUseProgram(blur_program_);
            // Across into the second target, then down and back into the first: a texture cannot
            // be read while it is being drawn into.
            into(glow_[level][1]);
            glUniform2f(blur_step_, 1.0f / static_cast<float>(out.width), 0.0f);
            glBindTexture(GL_TEXTURE_2D, out.tex);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            into(out);
            glUniform2f(blur_step_, 0.0f, 1.0f / static_cast<float>(out.height));
            glBindTexture(GL_TEXTURE_2D, glow_[level][1].tex);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        // The next level starts from this blurred one, so the glow widens from level to level. The
        // sizes move along with it, as the tap offsets depend on them.
        source = out.tex;
        source_w = out.width;
        source_h = out.height;
    }
    into(ldr_);
    glUseProgram(tone_program_);
    // Unit 0 is active here, the one u_hdr reads. The loop then puts level n on unit n and skips
    // level 0, which only feeds the chain.
    glBindTexture(GL_TEXTURE_2D, hdr_tex_);
    for (int level = 1; level < GLOW_LEVELS; ++level) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + level));
        glBindTexture(GL_TEXTURE_2D, glow_[level][0].tex);
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Releases the glow textures, which are drawn into again next frame, and is followed by a
    // return to unit 0, where the FXAA input and the next frame's shadow map are bound.
    for (int level = GLOW_LEVELS - 1; level >= 1; --level) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + level));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, out_fbo_);
    glViewport(0, 0, width_, height_);
    glUseProgram(fxaa_program_);
    glUniform2f(fxaa_texel_, 1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_));
    glBindTexture(GL_TEXTURE_2D, ldr_.tex);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

// Returns width * height * 4 bytes of RGBA, top row first, from the last image drawn. Reading into
// client memory waits for the GPU to finish, so keep it outside timed work.
std::vector<uint8_t> DirectGlReference::read_image() const {
    const size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> bottom_up(row * static_cast<size_t>(height_));
    glBindFramebuffer(GL_FRAMEBUFFER, out_fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> out(bottom_up.size());
    for (int y = 0; y < height_; ++y) {
        // GL gives the bottom row first, so rows are copied in reverse: in an image 3 high, output
        // row 0 comes from row 2.
        std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height_ - 1 - y)), row,
                    out.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    }
    return out;
}

// Shared by the shadow and scene passes. The caller makes the matching program current, sets its
// view-projection matrix and passes the planes of that same matrix.
void DirectGlReference::draw_objects(bool shadow, const glm::vec4* planes) {
    const glm::vec3 eye(view_.camera[3]);
    for (const Object& o : objects_) {
        if (!sphere_inside(planes, o.center, o.radius)) continue;
        // Measured from the camera in the shadow pass as well, so an object past its range casts
        // no shadow either.
        if (o.visible_end > 0.0f && glm::length(o.center - eye) > o.visible_end) continue;
        glUniformMatrix4fv(shadow ? depth_model_ : scene_model_, 1, GL_FALSE, glm::value_ptr(o.transform));
        if (!shadow) glUniform3fv(scene_color_, 1, glm::value_ptr(o.color));
        glBindVertexArray(o.vao);
        if (o.instances > 0) {
            glDrawElementsInstanced(GL_TRIANGLES, o.count, GL_UNSIGNED_INT, nullptr, o.instances);
        } else {
            // Objects without instances have arrays 5 to 8 disabled, and the shader then reads
            // these constants: the rows of an identity matrix and white. One vertex shader thus
            // serves both kinds.
            glVertexAttrib4f(5, 1, 0, 0, 0);
            glVertexAttrib4f(6, 0, 1, 0, 0);
            glVertexAttrib4f(7, 0, 0, 1, 0);
            glVertexAttrib4f(8, 1, 1, 1, 1);
            glDrawElements(GL_TRIANGLES, o.count, GL_UNSIGNED_INT, nullptr);
        }
        // Counts issued calls, so an object drawn into three cascades adds three to the shadow
        // count, and the whole instanced group adds one per pass.
        ++(shadow ? shadow_calls_ : visible_calls_);
    }
}

// Draws one frame. Matrices are fitted first, then the shadow map is filled, then the scene reads
// it, and last the image is turned into 8-bit colour.
void DirectGlReference::draw() {
    const bool effects = mode_ == ReferenceMode::effects;
    fit_shadow();
    if (effects) fit_cascades();
    visible_calls_ = shadow_calls_ = 0;
    // Set anew each frame because the end of a frame leaves depth testing and culling off. The
    // depth mask must be on for the clears as well, which otherwise leave depth untouched.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    draw_shadows();
    // Scene.
    glBindFramebuffer(GL_FRAMEBUFFER, hdr_fbo_);
    glViewport(0, 0, width_, height_);
    // The background outside the effects mode. It is a linear colour that the resolve pass
    // encodes; in the effects mode the sky is drawn over it.
    glClearColor(0.5f, 0.6f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(scene_program_);
    glUniformMatrix4fv(scene_vp_, 1, GL_FALSE, glm::value_ptr(view_projection_));
    glUniformMatrix4fv(scene_light_, 1, GL_FALSE, glm::value_ptr(light_view_projection_));
    glUniform3fv(scene_sun_, 1, glm::value_ptr(-view_.sun_direction));
    if (mode_ != ReferenceMode::plain) {
        // The renderer's defaults: a white sun of energy 1, its ambient colour at half energy,
        // lookups pushed 1.5 texels off the surface, shadows fading over the last fifth.
        const glm::vec3 ambient = to_linear(glm::vec3(0.63f, 0.67f, 0.75f)) * 0.5f;
        glUniform3f(scene_sun_color_, 1.0f, 1.0f, 1.0f);
        glUniform3fv(scene_ambient_, 1, glm::value_ptr(ambient));
        glUniform3fv(scene_camera_, 1, glm::value_ptr(glm::vec3(view_.camera[3])));
        glUniform3fv(scene_forward_, 1, glm::value_ptr(-glm::vec3(view_.camera[2])));
        // The map is two radii wide: a radius of 500 m over 4096 texels is about 0.24 m each, and
        // the push off the surface 0.37 m.
        const float texel = 2.0f * shadow_radius_ / static_cast<float>(view_.shadow_size);
        const float distance = std::min(view_.shadow_distance, view_.far);
        // At 400 m, shadows start to fade at 320 m and are gone at 400 m, so the edge of the
        // covered region does not show as a line.
        glUniform4f(scene_shadow_, texel * 1.5f, distance * 0.8f, distance, 0.0f);
    }
    if (effects) {
        // The bench's fog: from 120 m to 2 km, linear, full density, the renderer's fog colour.
        glUniformMatrix4fv(scene_cascades_, CASCADES, GL_FALSE, glm::value_ptr(cascade_view_projection_[0]));
        // The shader counts how many of the first three distances the depth exceeds: with 40, 80
        // and 200 m, a depth of 100 m gives cascade 2.
        glUniform4f(scene_splits_, cascade_split_[0], cascade_split_[1], cascade_split_[2], 3.4e38f);
        glUniform4f(scene_texels_, cascade_texel_[0] * 1.5f, cascade_texel_[1] * 1.5f, cascade_texel_[2] * 1.5f,
                    cascade_texel_[3] * 1.5f);
        glUniform4f(scene_fog_, 120.0f, 2000.0f, 1.0f, 1.0f);
        const glm::vec3 fog = to_linear(glm::vec3(0.52f, 0.67f, 0.84f));
        // The last value is the sun's share in the fog; 0 leaves the fog one colour in all
        // directions.
        glUniform4f(scene_fog_color_, fog.r, fog.g, fog.b, 0.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
    const std::array<glm::vec4, 6> planes = planes_of(view_projection_);
    draw_objects(false, planes.data());
    if (effects) {
        // After the objects, so that the depth test skips the sky's shading where something
        // already stands.
        draw_sky();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        draw_post();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        return;
    }
    // Resolve to the 8-bit image.
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, out_fbo_);
    glUseProgram(resolve_program_);
    // RESOLVE_FS has no exposure, so this is set for the featured mode alone.
    if (mode_ == ReferenceMode::featured) glUniform1f(resolve_exposure_, 1.0f);
    // Unit 0 is still active from the scene pass, so this takes the shadow map's place there.
    glBindTexture(GL_TEXTURE_2D, hdr_tex_);
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
}

}  // namespace engine::render::bench
