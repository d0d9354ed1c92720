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

std::unique_ptr<DirectGlReference> DirectGlReference::create(int width, int height) {
    std::unique_ptr<DirectGlReference> out(new DirectGlReference());
    out->init(width, height);
    return out;
}

void DirectGlReference::init(int width, int height) {
    width_ = width;
    height_ = height;
    scene_program_ = program(SCENE_VS, SCENE_FS);
    depth_program_ = program(DEPTH_VS, DEPTH_FS);
    resolve_program_ = program(RESOLVE_VS, RESOLVE_FS);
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
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
    const std::array<glm::vec4, 6> planes = planes_of(view_projection_);
    draw_objects(false, planes.data());
    // Resolve to the 8-bit image.
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, out_fbo_);
    glUseProgram(resolve_program_);
    glBindTexture(GL_TEXTURE_2D, hdr_tex_);
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
}

}  // namespace engine::render::bench
