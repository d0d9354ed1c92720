#pragma once
// The OpenGL 3.3 core back end: a forward renderer drawing each viewport into its own
// framebuffers (shadow cascades, HDR scene with sky, post-processing), the canvas over the
// main image, and the main image onto the window.

#include <array>
#include <memory>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "engine/render/gl_canvas.h"
#include "engine/render/gl_material_programs.h"
#include "engine/render/gl_post.h"
#include "engine/render/gl_resources.h"
#include "engine/render/gl_targets.h"
#include "engine/render/render_backend.h"

namespace engine::render {

class GlBackend final : public RenderBackend {
public:
    // Needs a current GL 3.3 context; nullptr (with a warning) when it is missing or too old.
    [[nodiscard]] static std::unique_ptr<GlBackend> create();
    ~GlBackend() override;

    [[nodiscard]] bool is_gl() const override { return true; }
    [[nodiscard]] AdapterText adapter() const override { return adapter_; }

    void mesh_surface_added(MeshId mesh, uint32_t surface, const SurfaceArrays& arrays) override;
    void mesh_cleared(MeshId mesh) override;
    void texture_created(TextureId texture, const TextureData& data) override;
    void lut_created(TextureId texture, int size, const std::vector<uint8_t>& rgba) override;
    void lut_updated(TextureId texture, int size, const uint8_t* rgba) override;
    void texture_updated(TextureId texture, const TextureData& data) override;
    void texture_freed(TextureId texture) override;
    void shader_changed(ShaderId shader, const ShaderCode& code) override;
    void shader_freed(ShaderId shader) override;
    void multimesh_freed(MultimeshId multimesh) override;
    void viewport_freed(ViewportId viewport) override;

    void render_viewport(const SceneState& state, ViewportId viewport, const FramePlan& plan) override;
    uint32_t warm_viewport(const SceneState& state, ViewportId viewport, const FramePlan& plan) override;
    void draw_canvas(ViewportId main, const CanvasDrawList& list) override;
    void present(ViewportId main, glm::ivec2 window_size) override;
    [[nodiscard]] Image read_image(ViewportId viewport) const override;
    [[nodiscard]] float render_time_ms(ViewportId viewport) const override;
    [[nodiscard]] uint64_t pipeline_compilations() const override;

    // std140 mirrors of the shaders' uniform blocks.
    struct FrameUniforms {
        glm::mat4 view, projection, view_projection, inv_view_projection;
        std::array<glm::mat4, MAX_CASCADES> shadow_matrix;
        glm::vec4 camera_time, camera_forward, sun_direction, sun_color, ambient;
        glm::vec4 fog_color, fog_params, fog_params2;
        glm::vec4 shadow_splits, shadow_params;
        std::array<glm::vec4, MAX_CASCADES> shadow_rects;
        glm::vec4 shadow_texel, shadow_misc, screen;
        glm::vec4 shadow_soft, shadow_depth;
    };
    struct LightUniforms {
        std::array<glm::vec4, MAX_FRAME_LIGHTS> position, color, direction, params;  // params.z: spot shadow slot, -1 none
        std::array<glm::mat4, MAX_SPOT_SHADOWS> spot_matrix;
        std::array<glm::vec4, MAX_SPOT_SHADOWS> spot_rect;  // atlas offset and scale
    };

private:
    enum class Pass { depth, color };
    // The sky, built with or without the sun's disc, the fog and its clouds (sky_program()).
    struct SkyProgram {
        bool built = false;
        GLuint id = 0;
        GLint top = -1, horizon = -1, ground_horizon = -1, ground_bottom = -1, params = -1;
        GLint cloud_color = -1, cloud_shade = -1, cloud_params = -1, cloud_drift = -1;
    };
    struct Bound {
        const GlSceneProgram* program = nullptr;
        uint32_t material = NO_INDEX - 1;
        bool instance_params = false;
        int cull = -1;
        int depth = -1;  // 0 less, 1 less or equal, 2 off
    };

    GlBackend() = default;
    [[nodiscard]] bool init();
    [[nodiscard]] GlTargets* targets_for(ViewportId viewport);
    [[nodiscard]] const GlTargets* find_targets(ViewportId viewport) const;
    // What lights the frame's surfaces, which picks their programs.
    [[nodiscard]] static uint32_t frame_shading(const SceneState& state, const FramePlan& plan);
    void fill_frame(const SceneState& state, const FramePlan& plan);
    void fill_shadows(const SceneState& state, const FramePlan& plan);
    void fill_lights(const SceneState& state, const FramePlan& plan);
    // `reuse`: cascades whose depths would come out as the atlas already holds them are left
    // as they are (off while warming up, which draws a single pixel).
    void shadow_pass(const SceneState& state, const FramePlan& plan, bool reuse);
    // A digest of everything that decides a cascade's depths besides its place: the casters'
    // programs, meshes, materials, transforms and instances. False when one of them may move
    // from frame to frame without telling (skinning, a custom shader's own vertex or pixel code).
    // Metres along the view to the farthest point of the boxes of what the frame draws in colour.
    [[nodiscard]] float farthest_drawn(const SceneState& state, const FramePlan& plan) const;
    [[nodiscard]] bool cascade_content(const SceneState& state, const FramePlan& plan, const CascadePlan& cascade,
                                       uint64_t& digest);
    void scene_pass(const SceneState& state, const FramePlan& plan, const GlTargets& targets);
    void draw_sky(const SceneState& state, const FramePlan& plan);
    [[nodiscard]] const SkyProgram& sky_program(int key);
    void spot_shadow_pass(const SceneState& state, const FramePlan& plan);
    // The far plane's depth over the viewport, as a clear would leave it: a clear cut to part of
    // a target takes the driver's slow path, which allocates on every call.
    void fill_far_depth();
    // `light_matrix`: the light's view-projection for depth passes.
    void draw_items(const SceneState& state, const std::vector<DrawItem>& items, uint32_t first, uint32_t count,
                    Pass pass, const glm::mat4* light_matrix);
    void bind_material(const SceneState& state, const GlSceneProgram& program, uint32_t material,
                       const InstanceRecord& instance);
    void draw_surface(const SceneState& state, const DrawItem& item, bool positions_only);
    void set_cull(CullMode mode, Bound& bound) const;
    // 0: depth test less, 1: less or equal (passes over an earlier one), 2: no depth test.
    void set_depth(int mode);
    // Copies the instances that culling left, in plan order, into the stream buffer.
    void stage_culled_instances(const SceneState& state, const FramePlan& plan);
    // Puts the instance's palette in the bone block, unless it is there already.
    void upload_bones(uint32_t index, const InstanceRecord& instance);
    void ensure_atlas(glm::ivec2 size);
    // A depth texture that shadow lookups compare against, and its framebuffer.
    static void make_shadow_target(glm::ivec2 size, GLuint& texture, GLuint& fbo);
    // Binds a shadow target whole, clears it (unless told not to) and sets the depth-only state
    // with its offset.
    static void begin_depth_pass(GLuint fbo, glm::ivec2 size, bool clear = true);
    // The items of `from` that first use a pipeline (program and vertex layout), into `to`.
    void first_of_each_pipeline(const SceneState& state, const std::vector<DrawItem>& from, std::vector<DrawItem>& to,
                                Pass pass);

    AdapterText adapter_;  // what the driver calls itself, read once at start
    std::unique_ptr<GlResources> resources_;
    std::unique_ptr<GlMaterialPrograms> programs_;
    std::unique_ptr<GlPost> post_;
    std::unique_ptr<GlCanvas> canvas_;
    std::vector<std::unique_ptr<GlTargets>> targets_;   // by viewport slot
    std::vector<uint32_t> target_generations_;
    MaterialRecord default_material_;
    GLuint frame_ubo_ = 0, light_ubo_ = 0;
    std::array<SkyProgram, 16> sky_{};
    // What each cascade's square of the atlas holds, so that a frame whose cascade would be drawn
    // the same leaves it: where it was drawn from and, once it has stayed put, its content digest.
    struct DrawnCascade {
        bool valid = false;
        bool digested = false;  // `digest` was taken for the drawn casters
        glm::mat4 view_projection{0.0f};
        glm::ivec4 rect{0};
        uint64_t digest = 0;
        // Casters that keep changing under a still view (traffic, a character) are digested
        // less and less often: `wait` frames are redrawn undigested, `wait` doubling to 16.
        uint8_t wait = 0;
        uint8_t backoff = 0;
    };
    std::array<DrawnCascade, MAX_CASCADES> drawn_cascades_{};
    uint64_t texture_changes_ = 0;
    GLuint depth_fill_ = 0;         // writes the far plane's depth, nothing else  // textures replaced or updated, which alpha-scissored casters read
    GLuint atlas_ = 0, atlas_fbo_ = 0;
    GLuint depth_sampler_ = 0;  // the atlas without comparison
    GLuint spot_atlas_ = 0, spot_atlas_fbo_ = 0;
    glm::ivec2 atlas_size_{0};
    FrameUniforms frame_{};
    LightUniforms lights_{};
    Bound bound_;
    uint32_t shading_ = 0;  // frame_shading() of the viewport being drawn
    GLuint bone_ubo_ = 0;
    GLuint stream_buffer_ = 0;        // instances of culled multimeshes, this frame
    std::vector<float> stream_data_;  // their staging copy
    std::array<glm::vec4, MAX_BONES * 3> bone_rows_{};
    uint32_t bones_instance_ = NO_INDEX;  // whose palette the bone block holds
    size_t bones_identity_from_ = 0;      // rows from this bone on are identity in the block
};

}  // namespace engine::render
