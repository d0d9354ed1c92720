#pragma once
// The rendering server: the game creates meshes, materials, lights, cameras and viewports by id
// and places instances; `draw()` renders every active viewport. Two back ends share this one
// scene state: GL draws, null draws nothing but plans the same frame (visibility, culling,
// statistics), so nothing outside this module asks which one runs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/signal.h"
#include "engine/render/adapter_text.h"
#include "engine/render/camera_settings.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/environment_settings.h"
#include "engine/render/frame_planner.h"
#include "engine/render/image.h"
#include "engine/render/instance_settings.h"
#include "engine/render/light_settings.h"
#include "engine/render/material_settings.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/particle_colliders.h"
#include "engine/render/particle_system.h"
#include "engine/render/particles_settings.h"
#include "engine/render/render_handles.h"
#include "engine/render/render_stats.h"
#include "engine/render/scene_state.h"
#include "engine/render/shader_value.h"
#include "engine/render/texture_data.h"
#include "engine/render/viewport_settings.h"
#include "engine/render/window.h"

namespace engine::render {

class RenderBackend;

enum class BackendChoice { automatic, gl, null };

// Which renderer draws: the full forward renderer, or the reduced compatibility renderer, which
// has no per-instance shader parameters (an instance's own values are not drawn, its
// materials' are). Both accept shaders that declare "instance uniform".
enum class RenderingMethod { forward_plus, compatibility };

struct RenderServerSettings {
    BackendChoice backend = BackendChoice::automatic;  // automatic: GL when there is a display or an off-screen request
    bool offscreen = false;          // GL through SDL's off-screen driver: no window on screen
    std::string window_title = "Brumaline";
    int width = 1280;                // pixels of the window (and of the null main viewport)
    int height = 720;                // pixels
    bool resizable = true;
    bool vsync = true;
    RenderingMethod rendering_method = RenderingMethod::forward_plus;
};

class RenderServer {
public:
    explicit RenderServer(const RenderServerSettings& settings = {});
    ~RenderServer();
    RenderServer(const RenderServer&) = delete;
    RenderServer& operator=(const RenderServer&) = delete;

    // Back end and window.
    [[nodiscard]] bool is_gl() const;
    [[nodiscard]] RenderingMethod rendering_method() const { return method_; }
    // "forward_plus" or "gl_compatibility": the one name the game goes by for what draws.
    [[nodiscard]] std::string_view rendering_method_name() const { return method_name(method_); }
    [[nodiscard]] static std::string_view method_name(RenderingMethod method);
    [[nodiscard]] std::string_view display_driver_name() const;  // SDL's driver, or "headless"
    [[nodiscard]] AdapterText adapter() const;  // empty texts on the null back end
    void set_window_title(std::string_view title);
    void set_event_callback(EventCallback callback);
    void pump_events();                                 // feeds the callback; tracks resizes
    [[nodiscard]] bool quit_requested() const;          // the window was closed
    [[nodiscard]] glm::ivec2 window_size() const;       // pixels; the null main viewport's size

    // Frame.
    void set_canvas(const CanvasDrawList* list);        // drawn over the main viewport; must live until draw()
    void draw(float delta_seconds = 0.0f);              // renders every active viewport and presents
    [[nodiscard]] uint64_t frames_drawn() const { return state_.frames_drawn; }
    // The surfaces of every instance's mesh, summed over the instances: the planner's bound.
    [[nodiscard]] int64_t instance_surfaces() const { return state_.instance_surfaces; }
    // Draw calls of the last draw(): every viewport's passes and the 2D overlay.
    [[nodiscard]] uint64_t frame_draw_calls() const { return frame_draw_calls_; }
    // Draw items the main viewport's last frame made for these instances, in its view, sun
    // cascades and spot shadows (one draw call each): what a set of objects costs on its own.
    [[nodiscard]] uint32_t main_draw_calls_of(std::span<const InstanceId> instances) const;
    // Emitted at the start and at the end of each draw().
    Signal<> frame_pre_draw;
    Signal<> frame_post_draw;
    // Emitted by pump_events() when the window's drawable size changed, with the new size.
    Signal<glm::ivec2> window_resized;
    // Shader pipelines compiled since start (the first use of a material and mesh layout).
    [[nodiscard]] uint64_t pipeline_compilations() const;
    // Compiles and primes every pipeline the viewport's passes need from its camera as it is
    // now, drawing one object per pipeline into a single pixel instead of the whole view (a
    // loading screen calls it from a few typical views, each in a fraction of a frame). The
    // viewport's image and statistics are left as they were. Returns the programs compiled.
    uint32_t viewport_warm_up(ViewportId viewport);

    // Meshes.
    [[nodiscard]] MeshId mesh_create();
    void mesh_add_surface(MeshId mesh, const SurfaceArrays& arrays, MaterialId material = {});
    void mesh_surface_set_material(MeshId mesh, int surface, MaterialId material);
    void mesh_clear(MeshId mesh);
    [[nodiscard]] int mesh_get_surface_count(MeshId mesh) const;
    [[nodiscard]] Aabb mesh_get_aabb(MeshId mesh) const;

    // Instanced meshes (multimesh): one mesh drawn many times in a single call per surface.
    [[nodiscard]] MultimeshId multimesh_create();
    void multimesh_allocate(MultimeshId multimesh, uint32_t count);  // transforms identity, colours white, custom zero
    void multimesh_set_mesh(MultimeshId multimesh, MeshId mesh);
    void multimesh_instance_set_transform(MultimeshId multimesh, uint32_t index, const glm::mat4& transform);
    void multimesh_instance_set_color(MultimeshId multimesh, uint32_t index, glm::vec4 color);
    void multimesh_instance_set_custom_data(MultimeshId multimesh, uint32_t index, glm::vec4 custom);
    void multimesh_set_visible_instances(MultimeshId multimesh, int count);  // -1: all
    // Off by default: the multimesh is culled as a whole and its draw costs nothing per
    // instance. On: each instance is culled against each view and shadow cascade, and only the
    // ones left are drawn (parked and passing cars), at a small cost per instance and frame.
    void multimesh_set_instance_culling(MultimeshId multimesh, bool on);
    // With instance culling on: each instance drawn only within this range of the camera,
    // measured to its own box centre (the instance's visibility range, whatever the whole set's).
    void multimesh_set_instance_range(MultimeshId multimesh, VisibilityRange range);
    [[nodiscard]] glm::mat4 multimesh_instance_get_transform(MultimeshId multimesh, uint32_t index) const;
    [[nodiscard]] glm::vec4 multimesh_instance_get_custom_data(MultimeshId multimesh, uint32_t index) const;
    [[nodiscard]] uint32_t multimesh_get_instance_count(MultimeshId multimesh) const;
    [[nodiscard]] Aabb multimesh_get_aabb(MultimeshId multimesh);

    // Textures.
    [[nodiscard]] TextureId texture_create(const TextureData& data);
    // A colour-grading table: size^3 RGBA8 texels, red fastest, then green, then blue.
    [[nodiscard]] TextureId texture_create_lut(int size, const std::vector<uint8_t>& rgba);
    // Replaces the whole content of a table in place; false (changing nothing) for a stale id,
    // a plain texture or too few bytes. The texture's id stays the same.
    bool texture_update_lut(TextureId texture, std::span<const uint8_t> rgba);
    // The texels a table holds now (what the grading draws with); empty for a plain texture.
    [[nodiscard]] std::span<const uint8_t> texture_get_lut(TextureId texture) const;
    // Replaces the pixels of a plain texture of the same size and format in place (its mip
    // levels are rebuilt); false, changing nothing, otherwise.
    bool texture_update(TextureId texture, const TextureData& data);
    // Pixels of a texture's side (a table's side twice); zero for a stale id.
    [[nodiscard]] glm::ivec2 texture_get_size(TextureId texture) const;
    // The pixel format of a plain texture (rgba8 for a stale id or a table).
    [[nodiscard]] TextureFormat texture_get_format(TextureId texture) const;

    // Materials and shaders.
    [[nodiscard]] MaterialId material_create(const StandardMaterial& settings = {});
    void material_set_standard(MaterialId material, const StandardMaterial& settings);
    [[nodiscard]] ShaderId shader_create(const ShaderCode& code);
    void shader_set_code(ShaderId shader, const ShaderCode& code);
    [[nodiscard]] MaterialId material_create_custom(ShaderId shader);
    // The code a custom material is drawn with now; null for a standard or unknown material.
    [[nodiscard]] const ShaderCode* material_get_shader_code(MaterialId material) const;
    // The settings a standard material is drawn with now; null for a custom or unknown material.
    [[nodiscard]] const StandardMaterial* material_get_standard(MaterialId material) const;
    void material_set_param(MaterialId material, std::string_view name, const ShaderValue& value);
    // A new custom material with the source's parameters and next pass, drawn with `shader`.
    [[nodiscard]] MaterialId material_duplicate(MaterialId source, ShaderId shader);
    // The code of a shader; null for an unknown one.
    [[nodiscard]] const ShaderCode* shader_get_code(ShaderId shader) const;
    // The shader of a custom material; none for a standard or unknown one.
    [[nodiscard]] ShaderId material_get_shader(MaterialId material) const;
    // The value a custom material holds for the parameter; nullptr when unset or not custom.
    [[nodiscard]] const ShaderValue* material_get_param(MaterialId material, std::string_view name) const;
    // After a surface is drawn with `material`, it is drawn again with `next` over it (glass
    // over a frame, an outline over a body); chains of up to MAX_MATERIAL_PASSES. None: off.
    void material_set_next_pass(MaterialId material, MaterialId next);
    // Blended surfaces are drawn by priority, the lower first, and far to near within one: a
    // ground decal at -1 lies under every other blended surface, whatever their distances.
    void material_set_render_priority(MaterialId material, int priority);
    [[nodiscard]] int material_get_render_priority(MaterialId material) const;
    void global_shader_parameter_set(std::string_view name, const ShaderValue& value);
    [[nodiscard]] const ShaderValue* global_shader_parameter_get(std::string_view name) const;

    // Instances: a mesh or a multimesh placed in the world.
    [[nodiscard]] InstanceId instance_create();
    void instance_set_mesh(InstanceId instance, MeshId mesh);
    void instance_set_multimesh(InstanceId instance, MultimeshId multimesh);
    void instance_set_transform(InstanceId instance, const glm::mat4& transform);
    void instance_set_visible(InstanceId instance, bool visible);
    void instance_set_material_override(InstanceId instance, MaterialId material);
    // Surface `surface` drawn with `material` instead of its own (an empty id gives its own back).
    void instance_set_surface_override_material(InstanceId instance, int surface, MaterialId material);
    // The material surface `surface` of the instance's mesh (or multimesh's) is drawn with, as the
    // planner picks it: the whole override, the surface's override, else the mesh's own; empty
    // when none is live (the default material).
    [[nodiscard]] MaterialId instance_get_surface_material(InstanceId instance, int surface) const;
    // Every surface of the instance is drawn once more with `material`, over its own (a
    // see-through highlight); with that material's next passes. None: off.
    void instance_set_material_overlay(InstanceId instance, MaterialId material);
    void instance_set_cast_shadows(InstanceId instance, ShadowCasting mode);
    // Render layers of the instance (bit n - 1: layer n); cameras draw it when their cull mask
    // meets them. Shadows are cast whatever the camera's mask.
    void instance_set_layers(InstanceId instance, uint32_t layers);
    void instance_set_visibility_range(InstanceId instance, const VisibilityRange& range);
    // The instance shows only while `parent` is hidden for being nearer than its range's begin.
    void instance_set_visibility_parent(InstanceId instance, InstanceId parent);
    // Bounds in the instance's space that culling uses instead of its mesh's (for a shader that
    // moves vertices away from them); an empty box gives the mesh's back.
    void instance_set_custom_aabb(InstanceId instance, const Aabb& box);
    void instance_set_shader_parameter(InstanceId instance, std::string_view name, const ShaderValue& value);
    // The instance's own value of that parameter; nullptr when it has none.
    [[nodiscard]] const ShaderValue* instance_get_shader_parameter(InstanceId instance, std::string_view name) const;
    [[nodiscard]] Aabb instance_get_aabb(InstanceId instance);  // world box
    // Skinning. A mesh whose surfaces carry bones and weights (SurfaceArrays::bones) is
    // deformed on the GPU by the palette of the instance drawing it: entry b is bone b's
    // skinning matrix, from the mesh's bind space to the instance's model space (the bone's
    // global pose times the inverse of its bind pose), set here or taken from a bone source
    // (below), as the scene layer's skinned meshes give it. Entries past MAX_BONES are ignored,
    // bones past the end of a short palette stay at identity, an empty palette returns to the
    // bind pose. Copying the palette allocates only when it grows. Boxes, culling and
    // statistics follow the pose on both back ends.
    void instance_set_bone_palette(InstanceId instance, std::span<const glm::mat4> palette);
    // Or the palette is asked of `source` (held weakly; empty: none) whenever it is due and the
    // instance is about to be drawn: in view or casting a shadow, within its visibility range.
    // The source tells when its palette changes; an instance nothing draws never asks for it.
    void instance_set_bone_source(InstanceId instance, ObjectRef<BoneSource> source);
    void instance_bones_changed(InstanceId instance);

    // Particles: bursts of copies of one mesh, simulated each draw() and drawn through an
    // instance the server owns (material override, shadows and visibility are set on it).
    [[nodiscard]] ParticlesId particles_create();
    void particles_set(ParticlesId particles, const ParticlesSettings& settings);  // and starts a shot
    void particles_set_mesh(ParticlesId particles, MeshId mesh);
    void particles_set_emitter_transform(ParticlesId particles, const glm::mat4& transform);
    void particles_restart(ParticlesId particles);
    // Emission on or off; off, the particles already out live their lives.
    void particles_set_emitting(ParticlesId particles, bool on);
    // False once a one-shot burst has died out (and for stale ids).
    [[nodiscard]] bool particles_is_emitting(ParticlesId particles) const;
    [[nodiscard]] InstanceId particles_get_instance(ParticlesId particles) const;
    // New settings for the particles thrown from now on; the count and the living ones stay.
    void particles_retune(ParticlesId particles, const ParticlesSettings& settings);
    // The share of the particles emitted (0..1); the living ones go on.
    void particles_set_amount_ratio(ParticlesId particles, float ratio);
    // Where `particles` hit a collider, `sub` starts one of its particles; none: nothing.
    void particles_set_sub_emitter(ParticlesId particles, ParticlesId sub);
    // The particles alive now (tests, statistics).
    [[nodiscard]] uint32_t particles_alive_count(ParticlesId particles) const;
    // What colliding particles end on: boxes and height fields (see ParticleCollider).
    [[nodiscard]] ParticleColliderId particle_collider_create(ParticleColliderKind kind);
    void particle_collider_set_transform(ParticleColliderId collider, const glm::mat4& transform);
    void particle_collider_set_extents(ParticleColliderId collider, glm::vec3 half_size);
    // A height field's grid, `resolution` × `resolution` world heights (see ParticleCollider).
    void particle_collider_set_heights(ParticleColliderId collider, int resolution, std::span<const float> heights);
    [[nodiscard]] const ParticleCollider* particle_collider(ParticleColliderId collider) const;

    // Lights.
    [[nodiscard]] LightId light_create(LightType type);
    void light_set(LightId light, const LightSettings& settings);
    void light_set_transform(LightId light, const glm::mat4& transform);
    // What the visible omni and spot lights throw on a point, as the scene shader weighs them
    // (each light's energy times its distance and cone falloff; no surface, no shadow): 0 where
    // none reaches. The sun is left out.
    [[nodiscard]] float light_reach_at(glm::vec3 point) const;

    // Environment.
    void environment_set(const EnvironmentSettings& settings);
    [[nodiscard]] const EnvironmentSettings& environment() const { return state_.environment; }

    // Cameras and viewports.
    [[nodiscard]] CameraId camera_create(const CameraSettings& settings = {});
    void camera_set(CameraId camera, const CameraSettings& settings);
    void camera_set_transform(CameraId camera, const glm::mat4& transform);
    [[nodiscard]] ViewportId main_viewport() const { return main_viewport_; }
    [[nodiscard]] ViewportId viewport_create(int width, int height);  // off-screen
    void viewport_set_size(ViewportId viewport, int width, int height);  // off-screen ones only
    void viewport_set_camera(ViewportId viewport, CameraId camera);
    void viewport_set_active(ViewportId viewport, bool active);
    [[nodiscard]] bool viewport_is_active(ViewportId viewport) const;  // false for an unknown viewport
    // While off, the viewport draws no 3D at all (a loading screen covers it).
    void viewport_set_3d_enabled(ViewportId viewport, bool enabled);
    void viewport_set_render_scale(ViewportId viewport, float scale);  // 0.25 .. 1, enlarged bilinearly
    void viewport_set_screen_aa(ViewportId viewport, ScreenAa aa);
    // Off: no spot light casts shadows in this view (the sun's cascades are not concerned).
    void viewport_set_light_shadows(ViewportId viewport, bool enabled);
    [[nodiscard]] bool viewport_get_light_shadows(ViewportId viewport) const;
    // The viewport's visibility ranges read distances `scale` times the camera's (0.1 .. 10; 1
    // for no scale at all): above 1 coarser levels of detail are drawn nearer.
    void viewport_set_lod_distance_scale(ViewportId viewport, float scale);
    // The size the 3D is drawn at (before the render scale), then fitted to the viewport's;
    // {0, 0}: the viewport's own size.
    void viewport_set_3d_size(ViewportId viewport, glm::ivec2 size);
    // What the viewport draws with (1 and off for an unknown viewport).
    [[nodiscard]] float viewport_get_render_scale(ViewportId viewport) const;
    [[nodiscard]] ScreenAa viewport_get_screen_aa(ViewportId viewport) const;
    [[nodiscard]] glm::ivec2 viewport_get_size(ViewportId viewport) const;
    [[nodiscard]] RenderStats viewport_get_stats(ViewportId viewport) const;  // last drawn frame
    // GPU time measurement is off until asked for.
    void viewport_set_measure_render_time(ViewportId viewport, bool on);
    // GPU milliseconds of the viewport's 3D passes, a few frames old; 0 on null or unmeasured.
    [[nodiscard]] float viewport_get_render_time_ms(ViewportId viewport) const;
    // The last drawn image (the main one with the canvas over it), top row first; empty on null.
    [[nodiscard]] Image viewport_get_image(ViewportId viewport) const;
    // That image as a PNG file, written atomically; false (writing nothing) on null.
    [[nodiscard]] bool viewport_save_png(ViewportId viewport, const std::filesystem::path& path) const;

    // Freeing any object by its id; stale ids are ignored.
    void free(MeshId id);
    void free(MultimeshId id);
    void free(InstanceId id);
    void free(MaterialId id);
    void free(ShaderId id);
    void free(TextureId id);
    void free(LightId id);
    void free(CameraId id);
    void free(ViewportId id);
    void free(ParticlesId id);
    void free(ParticleColliderId id);

private:
    struct ParticlesRecord {
        ParticleSystem system;
        MultimeshId multimesh;
        InstanceId instance;
        glm::mat4 emitter{1.0f};
        ParticlesId sub_emitter;
    };

    void start_gl(const RenderServerSettings& settings);
    void update_particles(float delta);
    void render_viewport(ViewportId id);
    [[nodiscard]] uint32_t take_range_bit();

    SceneState state_;
    SlotPool<ParticlesRecord, ParticlesId> particles_;
    SlotPool<ParticleCollider, ParticleColliderId> colliders_;
    std::vector<const ParticleCollider*> live_colliders_;  // gathered each frame, storage kept
    FramePlanner planner_;
    FramePlan plan_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<RenderBackend> backend_;
    ViewportId main_viewport_;
    const CanvasDrawList* canvas_ = nullptr;
    EventCallback event_callback_;
    uint32_t used_range_bits_ = 0;
    uint64_t frame_draw_calls_ = 0;
    RenderingMethod method_ = RenderingMethod::forward_plus;
};

}  // namespace engine::render
