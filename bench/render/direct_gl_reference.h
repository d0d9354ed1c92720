#pragma once
// The yardstick of the renderer's frame cost: the least a direct OpenGL 3.3 core program does to
// draw a bench scene with one draw call per object (one instanced call for the instances), one
// square shadow map from the sun and simple lighting (ambient plus a diffuse sun under a
// four-tap filtered shadow), into a half-float colour target resolved to an 8-bit image, as the
// renderer does. It draws in the GL context current when it is made (the renderer's own, so that
// both are timed frame by frame under the same load) and leaves no state the renderer relies on.

#include <cstdint>
#include <memory>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "bench/render/bench_scene.h"

namespace engine::render::bench {

class DirectGlReference {
public:
    // Needs a current GL 3.3 core context.
    [[nodiscard]] static std::unique_ptr<DirectGlReference> create(int width, int height);
    ~DirectGlReference();
    DirectGlReference(const DirectGlReference&) = delete;
    DirectGlReference& operator=(const DirectGlReference&) = delete;

    void load(const BenchScene& scene);
    void draw();  // one frame, not waited for

    [[nodiscard]] uint32_t visible_calls() const { return visible_calls_; }
    [[nodiscard]] uint32_t shadow_calls() const { return shadow_calls_; }

private:
    struct Object {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        glm::mat4 transform{1.0f};
        glm::vec3 color{1.0f};  // linear
        glm::vec3 center{0.0f};  // world bounding sphere
        float radius = 0.0f;
        float visible_end = 0.0f;
        GLsizei instances = 0;   // 0: a plain draw
        GLuint instance_vbo = 0;
    };

    DirectGlReference() = default;
    void init(int width, int height);
    void upload(Object& object, const SurfaceArrays& arrays, glm::mat4 transform);
    void fit_shadow();
    void draw_objects(bool shadow, const glm::vec4* planes);

    int width_ = 0, height_ = 0;
    GLuint scene_program_ = 0, depth_program_ = 0, resolve_program_ = 0;
    GLint scene_model_ = -1, scene_color_ = -1, scene_vp_ = -1, scene_light_ = -1, scene_sun_ = -1;
    GLint depth_model_ = -1, depth_vp_ = -1;
    GLuint shadow_tex_ = 0, shadow_fbo_ = 0;
    GLuint hdr_tex_ = 0, hdr_depth_ = 0, hdr_fbo_ = 0, out_tex_ = 0, out_fbo_ = 0, empty_vao_ = 0;
    std::vector<Object> objects_;
    BenchScene view_;  // camera and sun, without geometry
    glm::mat4 view_projection_{1.0f};
    glm::mat4 light_view_projection_{1.0f};
    uint32_t visible_calls_ = 0, shadow_calls_ = 0;
};

}  // namespace engine::render::bench
