#pragma once
// Everything the server knows about the scene, shared by both back ends: the frame planner
// reads it to decide what is drawn, the GL back end reads it to draw. No GL here.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/render/bone_source.h"
#include "engine/render/camera_settings.h"
#include "engine/render/environment_settings.h"
#include "engine/render/instance_settings.h"
#include "engine/render/light_settings.h"
#include "engine/render/material_settings.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "engine/render/render_stats.h"
#include "engine/render/shader_value.h"
#include "engine/render/slot_pool.h"
#include "engine/render/texture_data.h"
#include "engine/render/viewport_settings.h"

namespace engine::render {

// 32-bit FNV-1a of a parameter name; uniforms are matched by it.
[[nodiscard]] uint32_t param_hash(std::string_view name);

struct NamedValue {
    std::string name;
    uint32_t hash = 0;
    ShaderValue value;
};

// The uniforms the built-in standard program reads, filled from its settings.
void standard_material_params(const StandardMaterial& settings, std::vector<NamedValue>& params);

// Bones a skinned surface may name; indices are stored in 8 bits.
constexpr uint32_t MAX_BONES = 256;

struct SurfaceRecord {
    uint32_t triangle_count = 0;
    uint32_t vertex_count = 0;
    Aabb aabb;
    MaterialId material;
    bool skinned = false;
};

struct MeshRecord {
    std::vector<SurfaceRecord> surfaces;
    Aabb aabb;                     // bind pose
    // Skinned meshes: per bone, the bind-space box of the vertices it moves. Any pose's box is
    // within the union of these boxes moved by their bones, since a skinned vertex is a
    // weighted mean of its bones' placements.
    std::vector<Aabb> bone_boxes;
    uint32_t version = 1;  // grows with every change of geometry
    uint32_t users = 0;    // instances drawing it, on their own or through a multimesh
};

// Per-instance data of a multimesh, laid out as the GL back end uploads it: the transform's
// first three rows, then colour, then custom data.
constexpr int MULTIMESH_FLOATS = 20;

struct MultimeshRecord {
    MeshId mesh;
    uint32_t count = 0;
    int visible_count = -1;     // -1: all
    std::vector<float> data;    // count * MULTIMESH_FLOATS
    bool cull_instances = false;  // each instance is culled on its own, per view and per cascade
    // With cull_instances: each instance is drawn only while its box centre lies within this
    // range of the camera (margins included, no end: 0), in the view and in every cascade.
    VisibilityRange instance_range;
    Aabb local_aabb;            // cache, rebuilt when aabb_dirty
    std::vector<glm::vec4> spheres;  // cache with the box: centre and radius of each instance
    bool aabb_dirty = true;
    uint32_t mesh_version_seen = 0;
    uint32_t version = 1;       // grows with every change of instance data
    uint32_t users = 0;         // instances drawing it

    [[nodiscard]] uint32_t drawn_count() const {
        return visible_count < 0 ? count : std::min<uint32_t>(count, static_cast<uint32_t>(visible_count));
    }
};

struct InstanceRecord {
    // What a move and the planner's reading of the instance touch come first, together.
    MeshId mesh;
    MultimeshId multimesh;
    glm::mat4 transform{1.0f};
    bool visible = true;
    bool local_dirty = true;          // local_aabb is to be rebuilt
    bool aabb_dirty = true;           // world_aabb is
    ShadowCasting cast_shadows = ShadowCasting::on;
    uint32_t layers = 1;              // render layers (bit n - 1: layer n); seen by cameras whose cull mask meets them
    VisibilityRange range;
    InstanceId visibility_parent;
    uint32_t base_version_seen = 0;
    Aabb custom_aabb;                 // local bounds set by the owner; empty: the mesh's
    // Caches: the box in the instance's own space (the custom one, the multimesh's or the
    // mesh's in the pose of `bones`), rebuilt when that base changes, and with it the world
    // box, rebuilt alone when only the transform does: a skinned body that moves keeps its pose.
    Aabb local_aabb;
    Aabb world_aabb;
    MaterialId material_override;
    std::vector<MaterialId> surface_overrides;  // by surface index; the whole-instance override wins
    MaterialId material_overlay;      // every surface drawn once more with it, over the others
    std::vector<NamedValue> params;   // per-instance shader parameters
    std::vector<glm::mat4> bones;     // skinning palette; empty: bind pose
    ObjectRef<BoneSource> bone_source;  // works the palette out when it is due (held weakly)
};

struct MaterialRecord {
    bool standard = true;
    StandardMaterial standard_settings;
    ShaderId shader;                  // custom materials
    std::vector<NamedValue> params;   // custom: set by name; standard: filled from the settings
    MaterialId next_pass;             // drawn again with this material, over the first pass
    int render_priority = 0;          // blended draws: lower first, before the distance order
    uint32_t version = 1;
};

struct ShaderRecord {
    ShaderCode code;
    uint32_t version = 1;
};

struct TextureRecord {
    int width = 0, height = 0, depth = 0;  // depth > 0 for a colour lookup table
    TextureFormat format = TextureFormat::rgba8;  // plain textures
    std::vector<uint8_t> lut;  // a table's texels, kept so that either back end answers what it draws
};

struct LightRecord {
    LightType type = LightType::omni;
    LightSettings settings;
    glm::mat4 transform{1.0f};
};

struct CameraRecord {
    CameraSettings settings;
    glm::mat4 transform{1.0f};
};

struct ViewportRecord {
    int width = 1280, height = 720;  // pixels of the final image
    float render_scale = 1.0f;       // share of the size at which 3D is drawn, then enlarged
    ScreenAa aa = ScreenAa::off;
    CameraId camera;
    bool active = true;
    bool draw_3d = true;             // false: the viewport shows black under its canvas
    bool main = false;
    bool measure_render_time = false;  // GPU timer queries cost a little on some drivers
    bool light_shadows = true;       // spot lights may draw their shadow maps in this view
    // Visibility ranges read the camera's distance this many times over: above 1 the coarser
    // levels of detail come nearer, below 1 they go further.
    float lod_distance_scale = 1.0f;
    glm::ivec2 size_3d{0};           // the 3D's size before render scale; 0: the viewport's own
    uint32_t range_bit = 0;          // bit of the planner's range answers (CullEntry), 0: no hysteresis
    RenderStats stats;               // last frame
};

// The last edit of each slot of a pool that may change what the planner culls (a transform, a
// visibility, a mesh's geometry), as a reading of SceneState::edits: the planner keeps what it
// read of each instance and reads again only what was edited since. Grows with the pool's
// slots, never per frame.
class EditStamps {
public:
    void touch(uint32_t index, uint64_t now) {
        if (index >= stamps_.size()) stamps_.resize(static_cast<size_t>(index) + 1 + index / 4, 0);
        stamps_[index] = now;
    }
    [[nodiscard]] uint64_t at(uint32_t index) const { return index < stamps_.size() ? stamps_[index] : 0; }

private:
    std::vector<uint64_t> stamps_;
};

struct SceneState {
    SlotPool<MeshRecord, MeshId> meshes;
    SlotPool<MultimeshRecord, MultimeshId> multimeshes;
    SlotPool<InstanceRecord, InstanceId> instances;
    SlotPool<MaterialRecord, MaterialId> materials;
    SlotPool<ShaderRecord, ShaderId> shaders;
    SlotPool<TextureRecord, TextureId> textures;
    SlotPool<LightRecord, LightId> lights;
    SlotPool<CameraRecord, CameraId> cameras;
    SlotPool<ViewportRecord, ViewportId> viewports;
    std::vector<NamedValue> globals;  // global shader parameters
    uint32_t globals_version = 1;     // grows when a name is added
    EnvironmentSettings environment;
    float time = 0.0f;                // seconds, the TIME of shaders
    uint64_t frames_drawn = 0;
    bool instance_uniforms = true;    // instances' own parameter values are drawn (not on the compatibility renderer)
    // The surfaces every instance's mesh holds, summed over the instances: kept by the render
    // server at each change of an instance's mesh or multimesh, of a mesh's surfaces or of a
    // multimesh's mesh, so that the planner knows before a frame how many items it may list.
    int64_t instance_surfaces = 0;
    // Edits that change what the planner reads of an instance, of a mesh or of a multimesh;
    // every writer of those records tells of it here (touch_*).
    uint64_t edits = 1;
    EditStamps instance_edits;
    EditStamps mesh_edits;
    EditStamps multimesh_edits;
    uint64_t multimesh_sizes = 0;  // grows when a multimesh is made, allocated or freed

    // Instance slots whose bone source has a palette the instance has not taken yet: taken only
    // when the instance is about to be drawn. Grows with the pool's slots, never per frame.
    std::vector<uint8_t> bones_due;

    void touch_instance(uint32_t index) { instance_edits.touch(index, ++edits); }
    void set_bones_due(uint32_t index, bool due) {
        if (index >= bones_due.size()) {
            if (!due) return;
            bones_due.resize(static_cast<size_t>(index) + 1 + index / 4, 0);
        }
        bones_due[index] = due ? 1 : 0;
    }
    [[nodiscard]] bool are_bones_due(uint32_t index) const { return index < bones_due.size() && bones_due[index] != 0; }
    void touch_mesh(uint32_t index) { mesh_edits.touch(index, ++edits); }
    void touch_multimesh(uint32_t index) { multimesh_edits.touch(index, ++edits); }
};

}  // namespace engine::render
