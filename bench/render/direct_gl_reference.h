#pragma once
// The yardstick of the renderer's frame cost: the least a direct OpenGL 3.3 core program does to
// draw a bench scene with one draw call per object (one instanced call for the instances), one
// square shadow map from the sun and its lighting under a four-tap filtered shadow, into a
// half-float colour target resolved to an 8-bit image, as the renderer does; in one of two
// modes (below). It draws in the GL context current when it is made (the renderer's own, so that
// both are timed frame by frame under the same load) and leaves no state the renderer relies on.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "bench/render/bench_scene.h"

namespace engine::render::bench {

// plain: ambient plus a diffuse sun, the shadow looked up per vertex, a plain resolve.
// featured: the renderer's features (its physically based sun, the shadow looked up per fragment
// pushed off the surface and faded with distance, a tone map pass), so that ratios compare like
// with like.
// effects: the featured frame with what the renderer's default effects add, each written the
// plain way: four cascades in one atlas (each drawing the objects whose sphere meets it), depth
// fog, the sky's gradient with the sun's disc, a glow chain of five halved levels (the bright
// pass, then each level halved from the one before and blurred across and down), the filmic tone
// map with the glow added, and FXAA.
enum class ReferenceMode { plain, featured, effects };

class DirectGlReference {
public:
    // Needs a current GL 3.3 core context.
    [[nodiscard]] static std::unique_ptr<DirectGlReference> create(int width, int height,
                                                                   ReferenceMode mode = ReferenceMode::plain);
    ~DirectGlReference();
    DirectGlReference(const DirectGlReference&) = delete;
    DirectGlReference& operator=(const DirectGlReference&) = delete;

    void load(const BenchScene& scene);
    void draw();  // one frame, not waited for

    // The last frame's 8-bit RGBA image, top row first, read back (for checks, not timed).
    [[nodiscard]] std::vector<uint8_t> read_image() const;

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

    // A half-float target of the glow chain.
    struct Target {
        GLuint tex = 0, fbo = 0;
        int width = 0, height = 0;
    };
    static constexpr int CASCADES = 4;
    static constexpr int GLOW_LEVELS = 5;

    DirectGlReference() = default;
    void init(int width, int height);
    void init_effects();
    void upload(Object& object, const SurfaceArrays& arrays, glm::mat4 transform);
    void fit_shadow();
    void fit_cascades();
    void draw_objects(bool shadow, const glm::vec4* planes);
    void draw_shadows();
    void draw_sky();
    void draw_post();  // glow chain, tone map and FXAA, into the 8-bit image

    ReferenceMode mode_ = ReferenceMode::plain;
    int width_ = 0, height_ = 0;
    float shadow_radius_ = 1.0f;  // metres, half the shadow map's side
    GLint scene_sun_color_ = -1, scene_ambient_ = -1, scene_camera_ = -1, scene_forward_ = -1, scene_shadow_ = -1;
    GLint resolve_exposure_ = -1;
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
    // The effects mode.
    std::array<glm::mat4, CASCADES> cascade_view_projection_{};
    std::array<float, CASCADES> cascade_split_{};   // far distance of each, metres
    std::array<float, CASCADES> cascade_texel_{};   // metres per texel
    GLuint sky_program_ = 0, down_program_ = 0, blur_program_ = 0, tone_program_ = 0, fxaa_program_ = 0;
    GLint scene_cascades_ = -1, scene_splits_ = -1, scene_texels_ = -1, scene_fog_ = -1, scene_fog_color_ = -1;
    GLint sky_inverse_ = -1, sky_sun_ = -1, down_texel_ = -1, down_bright_ = -1, blur_step_ = -1, fxaa_texel_ = -1;
    std::array<std::array<Target, 2>, GLOW_LEVELS> glow_{};  // per level: its image, then the blur's half-way
    Target ldr_;  // the tone-mapped image FXAA reads
};

}  // namespace engine::render::bench
