#pragma once
// Decides what one viewport draws this frame: the camera, the sun and its cascades, the lights
// in view, the visible and shadow draw lists (after visibility ranges and frustum culling) and
// the statistics. Both back ends run it; only GL then draws the lists. Buffers are kept from
// frame to frame, so planning allocates nothing once the scene has settled.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_stats.h"
#include "engine/render/scene_state.h"
#include "engine/render/view_math.h"

namespace engine::render {

constexpr uint32_t NO_INDEX = 0xffffffffu;
constexpr int MAX_CASCADES = 4;
constexpr int MAX_LIGHTS_PER_OBJECT = 8;  // nearest omni and spot lights that light one object
constexpr int MAX_FRAME_LIGHTS = 128;     // omni and spot lights in view, nearest kept
constexpr int MAX_MATERIAL_PASSES = 4;
constexpr int MAX_SPOT_SHADOWS = 8;       // spot lights with shadows drawn per view, nearest first
constexpr int SPOT_SHADOW_TILE = 512;     // pixels of each spot's square in the spot shadow atlas (4 x 2 tiles)    // a material and its next passes, per surface and overlay

struct DrawItem {
    uint64_t sort_key = 0;
    uint32_t instance = 0;            // slot indices into the scene state
    uint32_t mesh = 0;
    uint32_t surface = 0;
    uint32_t material = NO_INDEX;     // NO_INDEX: the default material
    uint32_t multimesh = NO_INDEX;
    uint32_t instance_count = 1;
    uint32_t first_instance = NO_INDEX;  // culled multimesh: its instances are instance_indices[first ..]
    uint32_t triangles = 0;           // of one instance
    float distance = 0.0f;            // metres from the camera to the object's box centre
    uint8_t cascade = 0;              // shadow items
    uint8_t layer = 0;                // 0: the surface's own pass; then next passes and overlays, in order
    int8_t priority = 0;              // the material's render priority (blended draws)
    uint8_t light_count = 0;
    std::array<uint8_t, MAX_LIGHTS_PER_OBJECT> lights{};  // indices into FramePlan::lights
};

struct CameraView {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 view_projection{1.0f};
    glm::mat4 transform{1.0f};
    glm::vec3 position{0.0f};
    CameraSettings settings;
};

struct CascadePlan {
    glm::mat4 view_projection{1.0f};  // world to light clip space
    float split_far = 0.0f;           // metres from the camera along its axis
    glm::ivec4 atlas_rect{0};         // pixels: x, y, width, height
    float texel_size = 0.0f;          // metres per shadow texel
    uint32_t first_item = 0;          // into FramePlan::shadow_items
    uint32_t item_count = 0;
};

struct SpotShadowPlan {
    glm::mat4 view_projection{1.0f};  // world to the spot's clip space
    glm::ivec4 atlas_rect{0};         // pixels: x, y, width, height
    uint32_t light = 0;               // index into FramePlan::lights
    uint32_t first_item = 0;          // into FramePlan::spot_items
    uint32_t item_count = 0;
};

struct FramePlan {
    bool has_camera = false;
    CameraView camera;
    int width = 0, height = 0;                // 3D size after render scale
    int output_width = 0, output_height = 0;  // final image
    std::vector<DrawItem> opaque;             // sorted by material and mesh
    std::vector<DrawItem> transparent;        // far to near
    std::vector<DrawItem> shadow_items;       // by cascade, then material and mesh
    std::vector<uint32_t> instance_indices;   // instances of culled multimeshes left after culling
    std::array<SpotShadowPlan, MAX_SPOT_SHADOWS> spot_shadows{};
    int spot_shadow_count = 0;
    std::vector<DrawItem> spot_items;         // casters by spot, then material and mesh
    std::array<CascadePlan, MAX_CASCADES> cascades{};
    int cascade_count = 0;
    glm::ivec2 atlas_size{0};                 // pixels of the shadow atlas
    uint32_t sun = NO_INDEX;                  // light slot of the directional light
    std::vector<uint32_t> lights;             // light slots of the omni and spot lights in view
    RenderStats stats;
};

// A convex outline in the light's view plane: up to eight edges, each its outward normal (x, y)
// and its offset along it (z).
struct ReceiverOutline {
    std::array<glm::vec3, 8> edges{};
    int count = 0;
};

// What the planner keeps of one instance slot from frame to frame, read again only after an
// edit of the instance, of its mesh or of its multimesh (SceneState's edit stamps): a frame's
// culling walks these packed entries, not the instances themselves.
struct CullEntry {
    Aabb box;                        // world box
    glm::vec3 range_center{0.0f};    // where the visibility range is measured from
    VisibilityRange range;
    uint64_t seen = 0;               // SceneState::edits when read; 0: never read
    uint32_t generation = 0;         // of the instance read
    uint32_t mesh = NO_INDEX;        // slot of the mesh drawn (the multimesh's for a multimesh)
    uint32_t multimesh = NO_INDEX;
    uint32_t parent = NO_INDEX;      // slot of the visibility parent
    uint32_t parent_generation = 0;
    uint32_t layers = 0;
    uint32_t in_range_mask = 0;      // one bit per viewport slot: last range answer (hysteresis)
    ShadowCasting cast_shadows = ShadowCasting::on;
    bool alive = false;
    bool drawable = false;           // alive, visible, with something to draw in a box
    bool ranged = false;
};

// What one drawn object adds to the receivers of each cascade: the extremes of its part inside
// the cascade's slice, in the light's space of the frame it was read in (FramePlanner's reference).
struct ReceiverPart {
    glm::vec3 lo{1e30f};
    glm::vec3 hi{-1e30f};
    glm::vec4 diagonals{-1e30f};  // highest x + y, -x - y, x - y, y - x
    float reach = 0.0f;           // metres from the camera to its farthest point
};

// The receiver parts of one instance slot, kept while neither the instance (its culling entry)
// nor the slices it was clipped by change.
struct ReceiverCache {
    std::array<ReceiverPart, MAX_CASCADES> parts{};
    uint64_t seen = 0;    // CullEntry::seen when read
    uint64_t epoch = 0;   // FramePlanner's receiver epoch when read; 0: never
    uint8_t cascades = 0; // one bit per cascade the object lies in
};

// Everything a receiver part depends on besides the object itself and the light's turn.
struct ReceiverKey {
    std::array<std::array<glm::vec3, 8>, MAX_CASCADES> corners{};
    std::array<std::array<glm::vec4, 6>, MAX_CASCADES> planes{};
    std::array<glm::vec2, MAX_CASCADES> depths{};
    std::array<float, MAX_CASCADES> radii{};
    glm::mat4 view_projection{0.0f};
    glm::vec3 camera{0.0f};
    int count = 0;
    bool operator==(const ReceiverKey&) const = default;
};

class FramePlanner {
public:
    void plan(SceneState& state, ViewportRecord& viewport, FramePlan& plan);
    // The plan of a view that draws no 3D: its sizes, no camera, nothing to draw.
    void plan_nothing(const SceneState& state, ViewportRecord& viewport, FramePlan& plan) const;
    // Brings the instance's world box up to date; false when it has nothing to draw.
    [[nodiscard]] bool refresh_aabb(SceneState& state, InstanceRecord& instance) const;
    // A viewport gave its range bit back: no instance remembers an answer under it.
    void forget_range_bit(uint32_t bit);
    // Takes a due palette from the instance's bone source; true when the bones changed (the
    // instance is then marked edited). Nothing when none is due.
    static bool take_bones(SceneState& state, uint32_t index);

private:
    void setup_camera(const SceneState& state, const ViewportRecord& viewport, FramePlan& plan) const;
    void pick_lights(const SceneState& state, FramePlan& plan);
    void fit_cascades(const SceneState& state, FramePlan& plan);
    void gather(SceneState& state, const ViewportRecord& viewport, FramePlan& plan);
    // The entry of an instance slot, read again when the instance, its mesh or its multimesh
    // was edited since it was last read.
    [[nodiscard]] const CullEntry& current_entry(SceneState& state, uint32_t index);
    void read_entry(SceneState& state, uint32_t index, CullEntry& entry) const;
    // Room in the plan's lists for whatever the scene may show this frame.
    void reserve_room(const SceneState& state, FramePlan& plan);
    void add_instance(SceneState& state, uint32_t index, const Aabb& box, FramePlan& plan);
    // Adds the surface in `item` drawn with `material` and its next passes, from `layer` on.
    void add_passes(const SceneState& state, DrawItem item, uint32_t material, uint8_t& layer, FramePlan& plan) const;
    void add_casters(SceneState& state, uint32_t index, const Aabb& box, FramePlan& plan);
    // Starts a frame's receivers: a new epoch when the slices changed, or when the light turned
    // so far from the reference that the parts read in its space would widen by a texel.
    void begin_receivers(const FramePlan& plan);
    // The receiver parts of a drawn object, read again only when it or the epoch changed; the
    // instances in view (`first`, `count` into the plan's indices, spheres_) for a culled multimesh.
    const ReceiverCache& receiver_parts(uint32_t index, const Aabb& box, const FramePlan& plan, uint32_t first,
                                        uint32_t count);
    // Adds to `cache` the part of a world box inside each cascade's slice.
    void add_receiver(const Aabb& box, int cascade_count, ReceiverCache& cache) const;
    // The receivers of each cascade once every drawn object is in: the slice, narrowed to what
    // is drawn in it, with the lookup's margin.
    void finish_receivers(const FramePlan& plan);
    // Whether a caster's light-space box meets the square of one of the first `count` cascades.
    [[nodiscard]] bool in_a_cascade(const Aabb& light_box, int count) const;
    // Whether a caster spanning lo..hi in light space may shade a point that reads the cascade.
    [[nodiscard]] bool reaches_receivers(int cascade, glm::vec3 lo, glm::vec3 hi) const;
    // Whether everything spanning lo..hi in light space lies over the cascade's receivers.
    [[nodiscard]] bool over_receivers(int cascade, glm::vec3 lo, glm::vec3 hi) const;
    void pick_spot_shadows(const SceneState& state, FramePlan& plan);
    void add_spot_casters(SceneState& state, uint32_t index, const Aabb& box, FramePlan& plan);
    void finish_spot_shadows(FramePlan& plan);
    void choose_lights(const SceneState& state, const Aabb& box, FramePlan& plan, DrawItem& item) const;
    void finish_cascades(FramePlan& plan);
    void count(FramePlan& plan) const;
    // The bounding spheres of a multimesh's instances moved by `to_space`, into spheres_.
    void instance_spheres(const MultimeshRecord& multimesh, const glm::mat4& to_space);
    // Appends the indices of the spheres that pass `keep` (centre, radius); returns how many.
    template <typename Keep>
    uint32_t keep_instances(FramePlan& plan, Keep keep) const;
    [[nodiscard]] uint8_t range_state(uint32_t index, const ViewportRecord& viewport);

    Frustum frustum_;
    std::array<Frustum, MAX_SPOT_SHADOWS> spot_frusta_{};
    glm::mat4 light_view_{1.0f};
    std::array<CascadeFit, MAX_CASCADES> fits_{};
    std::array<float, MAX_CASCADES> caster_top_{};  // highest light-space z of casters per cascade
    std::array<Aabb, MAX_CASCADES> receivers_{};    // light-space box of what reads each cascade, with a margin
    std::array<ReceiverOutline, MAX_CASCADES> receiver_edges_{};  // the slice's outline seen from the sun
    std::array<ReceiverOutline, MAX_CASCADES> drawn_edges_{};     // and that of what is drawn in it
    std::array<std::array<glm::vec3, 8>, MAX_CASCADES> slice_corners_{};  // world, the slice a little widened
    std::array<std::array<glm::vec4, 6>, MAX_CASCADES> slice_planes_{};   // its faces, normals inwards
    std::array<ReceiverPart, MAX_CASCADES> drawn_{};  // what is drawn in each slice, in the reference's space
    std::array<float, MAX_CASCADES> receiver_margin_{};      // metres a lookup may read around its point
    std::array<glm::vec2, MAX_CASCADES> slice_depths_{};     // distances along the view's axis of the widened slice
    glm::vec3 view_forward_{0.0f, 0.0f, -1.0f};
    // Receiver parts are read in the light's space of the epoch's first frame (the reference);
    // a frame whose light turned a little since moves and widens their sum (finish_receivers).
    std::vector<ReceiverCache> receiver_cache_;    // by instance slot
    ReceiverKey receiver_key_;
    uint64_t receiver_epoch_ = 0;
    glm::mat4 reference_light_{1.0f};
    std::array<glm::vec3, 5> reference_abs_{};     // |rows| of x, y, z, x + y and x - y, in world
    std::array<std::array<glm::vec3, 8>, MAX_CASCADES> light_slice_corners_{};  // the widened slices, in its space
    std::array<std::array<glm::vec4, 6>, MAX_CASCADES> light_slice_planes_{};
    glm::vec3 light_camera_{0.0f};                 // the camera's point, in its space
    glm::vec3 light_shift_{0.0f};                  // of the camera's point, reference to this frame
    float light_turn_ = 0.0f;                      // bound on how far the turn moves a point a metre away
    std::vector<uint32_t> casters_;                // instance slots that may cast this frame
    std::vector<CullEntry> entries_;               // by instance slot
    std::vector<uint32_t> range_stamp_;            // frame stamp of range_cache_ entries
    std::vector<uint8_t> range_cache_;
    std::vector<std::pair<float, uint32_t>> light_candidates_;  // distance, light slot
    std::vector<glm::vec4> spheres_;  // scratch of instance_spheres
    glm::vec3 camera_position_{0.0f};
    float lod_distance_scale_ = 1.0f;  // the viewport's, this frame
    uint32_t stamp_ = 0;
    uint64_t multimesh_sizes_seen_ = UINT64_MAX;   // SceneState::multimesh_sizes when room_ was summed
    size_t multimesh_room_ = 0;                    // instances of every multimesh
    size_t multimesh_largest_ = 0;
};

}  // namespace engine::render
