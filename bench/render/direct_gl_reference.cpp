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

const char* const DEPTH_FS = R"(#version 330 core
void main() {}
)";

const char* const RESOLVE_VS = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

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

const char* const FEATURED_FS = R"(#version 330 core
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
out vec4 o_color;

float sun_shadow(vec3 n) {
    float depth = dot(v_world - u_camera, u_forward);
    if (depth > u_shadow.z) return 1.0;
    vec3 ndc = (u_light_view_projection * vec4(v_world + n * u_shadow.x, 1.0)).xyz * 0.5 + 0.5;
    if (ndc.z >= 1.0) return 1.0;
    vec2 uv = clamp(ndc.xy, 0.0, 1.0);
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
    o_color = vec4(color, 1.0);
}
)";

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

GLuint program(const char* vs, const char* fs) {
    const GLuint p = glCreateProgram();
    const GLuint v = compile(GL_VERTEX_SHADER, vs);
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

glm::vec3 to_linear(glm::vec3 c) {
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) out[i] = c[i] <= 0.04045f ? c[i] / 12.92f : std::pow((c[i] + 0.055f) / 1.055f, 2.4f);
    return out;
}

std::array<glm::vec4, 6> planes_of(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (glm::vec4& plane : p) plane /= glm::length(glm::vec3(plane));
    return p;
}

bool sphere_inside(const glm::vec4* planes, glm::vec3 c, float r) {
    for (int i = 0; i < 6; ++i) {
        if (glm::dot(glm::vec3(planes[i]), c) + planes[i].w < -r) return false;
    }
    return true;
}

GLuint color_target(GLint internal, GLenum type, int w, int h) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, GL_RGBA, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return tex;
}

}  // namespace

std::unique_ptr<DirectGlReference> DirectGlReference::create(int width, int height, ReferenceMode mode) {
    std::unique_ptr<DirectGlReference> out(new DirectGlReference());
    out->mode_ = mode;
    out->init(width, height);
    return out;
}

void DirectGlReference::init(int width, int height) {
    width_ = width;
    height_ = height;
    const bool featured = mode_ == ReferenceMode::featured;
    scene_program_ = featured ? program(FEATURED_VS, FEATURED_FS) : program(SCENE_VS, SCENE_FS);
    depth_program_ = program(DEPTH_VS, DEPTH_FS);
    resolve_program_ = program(RESOLVE_VS, featured ? TONEMAP_FS : RESOLVE_FS);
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
    scene_model_ = glGetUniformLocation(scene_program_, "u_model");
    scene_color_ = glGetUniformLocation(scene_program_, "u_color");
    scene_vp_ = glGetUniformLocation(scene_program_, "u_view_projection");
    scene_light_ = glGetUniformLocation(scene_program_, "u_light_view_projection");
    scene_sun_ = glGetUniformLocation(scene_program_, "u_sun");
    depth_model_ = glGetUniformLocation(depth_program_, "u_model");
    depth_vp_ = glGetUniformLocation(depth_program_, "u_view_projection");
    hdr_tex_ = color_target(GL_RGBA16F, GL_HALF_FLOAT, width, height);
    glGenRenderbuffers(1, &hdr_depth_);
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
    glGenVertexArrays(1, &empty_vao_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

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
    for (const GLuint p : {scene_program_, depth_program_, resolve_program_}) glDeleteProgram(p);
}

void DirectGlReference::upload(Object& o, const SurfaceArrays& a, glm::mat4 transform) {
    std::vector<float> vertices;
    vertices.reserve(a.positions.size() * 6);
    Aabb box;
    for (size_t i = 0; i < a.positions.size(); ++i) {
        const glm::vec3 n = i < a.normals.size() ? a.normals[i] : glm::vec3(0, 1, 0);
        vertices.insert(vertices.end(), {a.positions[i].x, a.positions[i].y, a.positions[i].z, n.x, n.y, n.z});
        box.expand(a.positions[i]);
    }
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
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    glGenBuffers(1, &o.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, o.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(a.indices.size() * sizeof(uint32_t)), a.indices.data(),
                 GL_STATIC_DRAW);
    o.count = static_cast<GLsizei>(a.indices.size());
}

void DirectGlReference::load(const BenchScene& scene) {
    for (const BenchObject& source : scene.objects) {
        Object o;
        upload(o, source.arrays, source.transform);
        o.color = to_linear(glm::vec3(source.color));
        o.visible_end = source.visible_end;
        glBindVertexArray(0);
        objects_.push_back(o);
    }
    const BenchInstances& inst = scene.instances;
    if (!inst.transforms.empty()) {
        Object o;
        upload(o, inst.arrays, glm::mat4(1.0f));
        std::vector<float> data;
        Aabb box;
        Aabb local;
        for (const glm::vec3& p : inst.arrays.positions) local.expand(p);
        for (size_t i = 0; i < inst.transforms.size(); ++i) {
            const glm::mat4 t = glm::transpose(inst.transforms[i]);
            for (int r = 0; r < 3; ++r) data.insert(data.end(), {t[r].x, t[r].y, t[r].z, t[r].w});
            const glm::vec4 c = i < inst.colors.size() ? inst.colors[i] : glm::vec4(1.0f);
            data.insert(data.end(), {c.r, c.g, c.b, c.a});
            box.merge(transform_aabb(inst.transforms[i], local));
        }
        o.center = box.center();
        o.radius = glm::length(box.extent());
        glGenBuffers(1, &o.instance_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, o.instance_vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        for (GLuint k = 0; k < 4; ++k) {
            glEnableVertexAttribArray(5 + k);
            glVertexAttribPointer(5 + k, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                  reinterpret_cast<const void*>(k * 4 * sizeof(float)));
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
    glDrawBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// One square map around the sphere holding the camera's view up to the shadow distance.
void DirectGlReference::fit_shadow() {
    const float aspect = static_cast<float>(width_) / static_cast<float>(height_);
    const glm::mat4 projection = glm::perspective(glm::radians(view_.fov), aspect, view_.near, view_.far);
    view_projection_ = projection * glm::inverse(view_.camera);
    const float far = std::min(view_.shadow_distance, view_.far);
    const float ty = std::tan(glm::radians(view_.fov) * 0.5f);
    const glm::vec3 eye(view_.camera[3]);
    const glm::vec3 forward = -glm::vec3(view_.camera[2]);
    const glm::vec3 right(view_.camera[0]);
    const glm::vec3 up(view_.camera[1]);
    glm::vec3 center{0.0f};
    std::array<glm::vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        const float d = i < 4 ? view_.near : far;
        corners[i] = eye + forward * d + right * (d * ty * aspect * ((i & 1) ? 1.0f : -1.0f)) +
                     up * (d * ty * ((i & 2) ? 1.0f : -1.0f));
        center += corners[i] / 8.0f;
    }
    float radius = 0.0f;
    for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - center));
    const glm::vec3 dir = view_.sun_direction;
    const glm::vec3 light_up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
    const float reach = radius + 1000.0f;
    const glm::mat4 light_view = glm::lookAt(center - dir * reach, center, light_up);
    shadow_radius_ = radius;
    light_view_projection_ = glm::ortho(-radius, radius, -radius, radius, 0.0f, reach + radius) * light_view;
}

void DirectGlReference::draw_objects(bool shadow, const glm::vec4* planes) {
    const glm::vec3 eye(view_.camera[3]);
    for (const Object& o : objects_) {
        if (!sphere_inside(planes, o.center, o.radius)) continue;
        if (o.visible_end > 0.0f && glm::length(o.center - eye) > o.visible_end) continue;
        glUniformMatrix4fv(shadow ? depth_model_ : scene_model_, 1, GL_FALSE, glm::value_ptr(o.transform));
        if (!shadow) glUniform3fv(scene_color_, 1, glm::value_ptr(o.color));
        glBindVertexArray(o.vao);
        if (o.instances > 0) {
            glDrawElementsInstanced(GL_TRIANGLES, o.count, GL_UNSIGNED_INT, nullptr, o.instances);
        } else {
            glVertexAttrib4f(5, 1, 0, 0, 0);
            glVertexAttrib4f(6, 0, 1, 0, 0);
            glVertexAttrib4f(7, 0, 0, 1, 0);
            glVertexAttrib4f(8, 1, 1, 1, 1);
            glDrawElements(GL_TRIANGLES, o.count, GL_UNSIGNED_INT, nullptr);
        }
        ++(shadow ? shadow_calls_ : visible_calls_);
    }
}

void DirectGlReference::draw() {
    fit_shadow();
    visible_calls_ = shadow_calls_ = 0;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    // Shadow map.
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glViewport(0, 0, view_.shadow_size, view_.shadow_size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth_program_);
    glUniformMatrix4fv(depth_vp_, 1, GL_FALSE, glm::value_ptr(light_view_projection_));
    const std::array<glm::vec4, 6> light_planes = planes_of(light_view_projection_);
    draw_objects(true, light_planes.data());
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Scene.
    glBindFramebuffer(GL_FRAMEBUFFER, hdr_fbo_);
    glViewport(0, 0, width_, height_);
    glClearColor(0.5f, 0.6f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(scene_program_);
    glUniformMatrix4fv(scene_vp_, 1, GL_FALSE, glm::value_ptr(view_projection_));
    glUniformMatrix4fv(scene_light_, 1, GL_FALSE, glm::value_ptr(light_view_projection_));
    glUniform3fv(scene_sun_, 1, glm::value_ptr(-view_.sun_direction));
    if (mode_ == ReferenceMode::featured) {
        // The renderer's defaults: a white sun of energy 1, its ambient colour at half energy,
        // lookups pushed 1.5 texels off the surface, shadows fading over the last fifth.
        const glm::vec3 ambient = to_linear(glm::vec3(0.63f, 0.67f, 0.75f)) * 0.5f;
        glUniform3f(scene_sun_color_, 1.0f, 1.0f, 1.0f);
        glUniform3fv(scene_ambient_, 1, glm::value_ptr(ambient));
        glUniform3fv(scene_camera_, 1, glm::value_ptr(glm::vec3(view_.camera[3])));
        glUniform3fv(scene_forward_, 1, glm::value_ptr(-glm::vec3(view_.camera[2])));
        const float texel = 2.0f * shadow_radius_ / static_cast<float>(view_.shadow_size);
        const float distance = std::min(view_.shadow_distance, view_.far);
        glUniform4f(scene_shadow_, texel * 1.5f, distance * 0.8f, distance, 0.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
    const std::array<glm::vec4, 6> planes = planes_of(view_projection_);
    draw_objects(false, planes.data());
    // Resolve to the 8-bit image.
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, out_fbo_);
    glUseProgram(resolve_program_);
    if (mode_ == ReferenceMode::featured) glUniform1f(resolve_exposure_, 1.0f);
    glBindTexture(GL_TEXTURE_2D, hdr_tex_);
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
}

}  // namespace engine::render::bench
