#include "engine/render/frame_planner.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine::render {
namespace {

// Whether a distance lies within a range, margins included; an end of 0 is no end.
bool within_range(const VisibilityRange& r, float d) {
    return (r.begin <= 0.0f || d >= r.begin - r.begin_margin) && (r.end <= 0.0f || d <= r.end + r.end_margin);
}

constexpr uint8_t IN_RANGE = 0;
constexpr uint8_t TOO_NEAR = 1;
constexpr uint8_t TOO_FAR = 2;
constexpr float CASTER_REACH = 1000.0f;  // metres above a cascade from which casters still count
// Texels around a cascade's receivers that its lookups may read: the lookup's push off the
// surface (the bias) plus the filter's reach, with room to spare.
constexpr float RECEIVER_MARGIN_TEXELS = 4.0f;
// A drawn box at most this share of a cascade's radius receives its shadows as a whole, unclipped
// by the cascade's slice.
constexpr float SMALL_RECEIVER = 0.02f;

glm::mat4 row_transform(const float* rows) {
    glm::mat4 m{1.0f};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) m[c][r] = rows[r * 4 + c];
    }
    return m;
}

bool material_no_depth_test(const SceneState& state, uint32_t material) {
    if (material == NO_INDEX) return false;
    const MaterialRecord& record = state.materials.at(material);
    if (record.standard) return record.standard_settings.no_depth_test;
    const ShaderRecord* shader = state.shaders.get(record.shader);
    return shader && shader->code.no_depth_test;
}

int8_t render_priority_of(const SceneState& state, uint32_t material) {
    if (material == NO_INDEX) return 0;
    return static_cast<int8_t>(std::clamp(state.materials.at(material).render_priority, -128, 127));
}

uint32_t next_pass_of(const SceneState& state, uint32_t material) {
    if (material == NO_INDEX) return NO_INDEX;
    const MaterialId next = state.materials.at(material).next_pass;
    return state.materials.get(next) ? next.index : NO_INDEX;
}

Transparency material_transparency(const SceneState& state, uint32_t material) {
    if (material == NO_INDEX) return Transparency::opaque;
    const MaterialRecord& record = state.materials.at(material);
    if (record.standard) return record.standard_settings.transparency;
    const ShaderRecord* shader = state.shaders.get(record.shader);
    return shader ? shader->code.transparency : Transparency::opaque;
}

uint32_t resolve_material(const SceneState& state, const InstanceRecord& instance, const SurfaceRecord& surface,
                          uint32_t index) {
    if (state.materials.get(instance.material_override)) return instance.material_override.index;
    if (index < instance.surface_overrides.size() && state.materials.get(instance.surface_overrides[index])) {
        return instance.surface_overrides[index].index;
    }
    if (state.materials.get(surface.material)) return surface.material.index;
    return NO_INDEX;
}

uint64_t batch_key(uint32_t material, uint32_t mesh, uint32_t surface) {
    return (static_cast<uint64_t>(material & 0xfffffu) << 32) | (static_cast<uint64_t>(mesh & 0xffffffu) << 8) |
           (surface & 0xffu);
}

// Opaque draws keep their material together, and within one material go near to far so that
// hidden pixels are rejected by depth before they are shaded.
uint64_t opaque_key(uint32_t material, float distance, uint32_t mesh, uint32_t surface) {
    const auto bucket = static_cast<uint64_t>(std::clamp(std::sqrt(std::max(distance, 0.0f)) * 32.0f, 0.0f, 4095.0f));
    return (static_cast<uint64_t>(material & 0xfffffu) << 44) | (bucket << 32) |
           (static_cast<uint64_t>(mesh & 0xffffffu) << 8) | (surface & 0xffu);
}

// The convex outline of the points, as outward edge normals with their offsets, pushed out by
// `margin`: a point p is inside when dot(n, p) <= offset for every edge.
ReceiverOutline outline_of(std::array<glm::vec2, 8> points, float margin) {
    std::sort(points.begin(), points.end(), [](glm::vec2 a, glm::vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    const auto turn = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    // Andrew's monotone chain, counter-clockwise.
    std::array<glm::vec2, 16> hull{};
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        while (n >= 2 && turn(hull[n - 2], hull[n - 1], points[i]) <= 0.0f) --n;
        hull[n++] = points[i];
    }
    for (int i = 6, lower = n + 1; i >= 0; --i) {
        while (n >= lower && turn(hull[n - 2], hull[n - 1], points[i]) <= 0.0f) --n;
        hull[n++] = points[i];
    }
    ReceiverOutline out;
    for (int i = 0; i + 1 < n && out.count < static_cast<int>(out.edges.size()); ++i) {
        const glm::vec2 d = hull[i + 1] - hull[i];
        const float length = glm::length(d);
        if (length < 1e-6f) continue;
        const glm::vec2 normal(d.y / length, -d.x / length);  // outward for a counter-clockwise outline
        out.edges[out.count++] = glm::vec3(normal, glm::dot(normal, hull[i]) + margin);
    }
    return out;
}

// A cascade's slice of the view, widened by `widen` metres past its two distances and the view's
// sides, so that a pixel whose rounded distance picks the cascade lies inside it: its world
// corners, and its faces as planes (n, w), n.p + w >= 0 inside.
void widened_slice(const CameraSettings& camera, const glm::mat4& transform, float aspect, float near, float far,
                   float widen, std::array<glm::vec3, 8>& corners, std::array<glm::vec4, 6>& planes) {
    const bool ortho = camera.projection == Projection::orthographic;
    const float tan_half = std::tan(glm::radians(glm::clamp(camera.fov, 1.0f, 179.0f)) * 0.5f);
    const float distances[2] = {near, far};
    glm::vec3 middle{0.0f};
    for (int k = 0; k < 2; ++k) {
        const float half_h = ortho ? camera.size * 0.5f : distances[k] * tan_half;
        const float w = half_h * aspect + widen;
        const float h = half_h + widen;
        for (int i = 0; i < 4; ++i) {
            const glm::vec4 local((i & 1) ? w : -w, (i & 2) ? h : -h, -distances[k], 1.0f);
            corners[k * 4 + i] = glm::vec3(transform * local);
            middle += corners[k * 4 + i] * 0.125f;
        }
    }
    // Near, far, left, right, bottom, top: three corners of each face.
    constexpr int faces[6][3] = {{0, 1, 2}, {4, 5, 6}, {0, 2, 4}, {1, 3, 5}, {0, 1, 4}, {2, 3, 6}};
    for (int f = 0; f < 6; ++f) {
        const glm::vec3 a = corners[faces[f][0]];
        glm::vec3 n = glm::normalize(glm::cross(corners[faces[f][1]] - a, corners[faces[f][2]] - a));
        if (glm::dot(n, middle - a) < 0.0f) n = -n;
        planes[f] = glm::vec4(n, -glm::dot(n, a));
    }
}

// Which faces of a convex volume (its planes, normals inwards) a box crosses, one bit per plane;
// -1 when the box lies wholly outside one of them.
int crossed_planes(const Aabb& box, const std::array<glm::vec4, 6>& planes) {
    const glm::vec3 c = box.center();
    const glm::vec3 e = box.extent();
    int crossed = 0;
    for (int f = 0; f < 6; ++f) {
        const glm::vec4& plane = planes[f];
        const float reach = glm::dot(glm::abs(glm::vec3(plane)), e);
        const float d = glm::dot(glm::vec3(plane), c) + plane.w;
        if (d + reach < 0.0f) return -1;
        if (d - reach < 0.0f) crossed |= 1 << f;
    }
    return crossed;
}

// Calls `add` with the corners of the part of a box inside a convex volume, both moved into another
// space by the same rigid motion: the box's faces clipped by the volume's planes there, of which
// the box crosses those in `crossed` (it lies inside the others), and the volume's corners inside
// the box. `corners` are the box's, bit 0, 1, 2 of their index for its high x, y and z.
template <typename Add>
void clip_box(const std::array<glm::vec3, 8>& corners, const Aabb& world_box,
              const std::array<glm::vec3, 8>& volume_world, const std::array<glm::vec3, 8>& volume,
              const std::array<glm::vec4, 6>& planes, int crossed, Add add) {
    // The box's faces, each a loop of its corners.
    constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    // Each plane adds one point at most to a face.
    std::array<glm::vec3, 16> first{}, second{};
    std::array<float, 16> sides{};
    for (const auto& face : faces) {
        glm::vec3* polygon = first.data();
        glm::vec3* clipped = second.data();
        int n = 4;
        for (int k = 0; k < 4; ++k) polygon[k] = corners[face[k]];
        for (int q = 0; q < 6 && n > 0; ++q) {
            if (!(crossed & (1 << q))) continue;
            const glm::vec3 normal(planes[q]);
            const float offset = planes[q].w;
            for (int k = 0; k < n; ++k) sides[k] = glm::dot(normal, polygon[k]) + offset;
            int m = 0;
            for (int k = 0; k < n; ++k) {
                const int next = k + 1 == n ? 0 : k + 1;
                const float da = sides[k], db = sides[next];
                if (da >= 0.0f) clipped[m++] = polygon[k];
                if ((da >= 0.0f) != (db >= 0.0f)) {
                    clipped[m++] = polygon[k] + (polygon[next] - polygon[k]) * (da / (da - db));
                }
            }
            n = m;
            std::swap(polygon, clipped);
        }
        for (int k = 0; k < n; ++k) add(polygon[k]);
    }
    for (int k = 0; k < 8; ++k) {
        const glm::vec3 p = volume_world[k];
        if (glm::all(glm::greaterThanEqual(p, world_box.min)) && glm::all(glm::lessThanEqual(p, world_box.max))) {
            add(volume[k]);
        }
    }
}

void merge_part(ReceiverPart& into, const ReceiverPart& part) {
    into.lo = glm::min(into.lo, part.lo);
    into.hi = glm::max(into.hi, part.hi);
    into.diagonals = glm::max(into.diagonals, part.diagonals);
    into.reach = std::max(into.reach, part.reach);
}

// Whether the rectangle lo..hi (x, y) lies wholly outside one edge of the outline.
bool beside(const ReceiverOutline& outline, glm::vec3 lo, glm::vec3 hi) {
    for (int e = 0; e < outline.count; ++e) {
        const glm::vec3 edge = outline.edges[e];  // outward normal, then the edge's offset along it
        const float nearest = std::min(edge.x * lo.x, edge.x * hi.x) + std::min(edge.y * lo.y, edge.y * hi.y);
        if (nearest > edge.z) return true;
    }
    return false;
}

// Whether the rectangle lo..hi (x, y) lies wholly inside the outline.
bool within(const ReceiverOutline& outline, glm::vec3 lo, glm::vec3 hi) {
    for (int e = 0; e < outline.count; ++e) {
        const glm::vec3 edge = outline.edges[e];
        const float farthest = std::max(edge.x * lo.x, edge.x * hi.x) + std::max(edge.y * lo.y, edge.y * hi.y);
        if (farthest > edge.z) return false;
    }
    return true;
}

float box_distance(glm::vec3 p, const Aabb& box) {
    return glm::length(glm::max(glm::max(box.min - p, p - box.max), glm::vec3(0.0f)));
}

// The mesh an instance draws, with the item's source fields filled in (the instance, its mesh,
// its multimesh and how many copies it draws); null when it draws nothing.
const MeshRecord* draw_source(const SceneState& state, uint32_t index, DrawItem& item) {
    const InstanceRecord& instance = state.instances.at(index);
    const MultimeshRecord* multimesh = state.multimeshes.get(instance.multimesh);
    const MeshId mesh_id = multimesh ? multimesh->mesh : instance.mesh;
    const MeshRecord* mesh = state.meshes.get(mesh_id);
    const uint32_t count = multimesh ? multimesh->drawn_count() : 1;
    if (!mesh || count == 0 || mesh->surfaces.empty()) return nullptr;
    item.instance = index;
    item.mesh = mesh_id.index;
    item.multimesh = multimesh ? instance.multimesh.index : NO_INDEX;
    item.instance_count = count;
    return mesh;
}

// A skinned mesh's box in the pose of `bones`: each bone's box moved by its matrix.
Aabb posed_aabb(const MeshRecord& mesh, const std::vector<glm::mat4>& bones) {
    if (mesh.bone_boxes.empty() || bones.empty()) return mesh.aabb;
    Aabb out;
    for (size_t b = 0; b < mesh.bone_boxes.size(); ++b) {
        if (mesh.bone_boxes[b].is_empty()) continue;
        out.merge(b < bones.size() ? transform_aabb(bones[b], mesh.bone_boxes[b]) : mesh.bone_boxes[b]);
    }
    // Surfaces without skin keep their bind place.
    for (const SurfaceRecord& surface : mesh.surfaces) {
        if (!surface.skinned) out.merge(surface.aabb);
    }
    return out;
}

// Empties the plan, keeping its lists' storage for the next frame.
void clear_plan(FramePlan& plan) {
    plan.opaque.clear();
    plan.spot_items.clear();
    plan.spot_shadow_count = 0;
    plan.transparent.clear();
    plan.shadow_items.clear();
    plan.instance_indices.clear();
    plan.lights.clear();
    plan.cascade_count = 0;
    plan.sun = NO_INDEX;
    plan.stats = {};
}

}  // namespace

void FramePlanner::plan(SceneState& state, ViewportRecord& viewport, FramePlan& plan) {
    clear_plan(plan);
    setup_camera(state, viewport, plan);
    if (!plan.has_camera) {
        viewport.stats = plan.stats;
        return;
    }
    frustum_ = Frustum(plan.camera.view_projection);
    pick_lights(state, plan);
    if (viewport.light_shadows) pick_spot_shadows(state, plan);
    fit_cascades(state, plan);
    gather(state, viewport, plan);
    finish_cascades(plan);
    finish_spot_shadows(plan);
    std::sort(plan.opaque.begin(), plan.opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.sort_key < b.sort_key; });
    std::sort(plan.transparent.begin(), plan.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        if (a.distance != b.distance) return a.distance > b.distance;
        if (a.instance != b.instance) return a.instance < b.instance;
        if (a.surface != b.surface) return a.surface < b.surface;
        return a.layer < b.layer;
    });
    count(plan);
    viewport.stats = plan.stats;
}

void FramePlanner::plan_nothing(const SceneState& state, ViewportRecord& viewport, FramePlan& plan) const {
    clear_plan(plan);
    setup_camera(state, viewport, plan);
    plan.has_camera = false;
    viewport.stats = plan.stats;
}

void FramePlanner::setup_camera(const SceneState& state, const ViewportRecord& viewport, FramePlan& plan) const {
    plan.output_width = std::max(viewport.width, 1);
    plan.output_height = std::max(viewport.height, 1);
    const float scale = std::clamp(viewport.render_scale, 0.25f, 1.0f);
    const glm::ivec2 base = viewport.size_3d.x > 0 && viewport.size_3d.y > 0
                                ? viewport.size_3d
                                : glm::ivec2(plan.output_width, plan.output_height);
    plan.width = std::max(1, static_cast<int>(std::lround(base.x * scale)));
    plan.height = std::max(1, static_cast<int>(std::lround(base.y * scale)));
    plan.stats.width_3d = plan.width;
    plan.stats.height_3d = plan.height;
    const CameraRecord* camera = state.cameras.get(viewport.camera);
    plan.has_camera = camera != nullptr;
    if (!camera) return;
    const float aspect = static_cast<float>(plan.output_width) / static_cast<float>(plan.output_height);
    CameraView& view = plan.camera;
    view.settings = camera->settings;
    view.transform = camera->transform;
    view.position = glm::vec3(camera->transform[3]);
    view.view = glm::inverse(camera->transform);
    view.projection = camera_projection(camera->settings, aspect);
    view.view_projection = view.projection * view.view;
}

void FramePlanner::pick_lights(const SceneState& state, FramePlan& plan) {
    light_candidates_.clear();
    // Room for every light, so that more lights coming into view allocate nothing.
    light_candidates_.reserve(state.lights.capacity());
    plan.lights.reserve(MAX_FRAME_LIGHTS);
    for (uint32_t i = 0; i < state.lights.capacity(); ++i) {
        if (!state.lights.alive(i)) continue;
        const LightRecord& light = state.lights.at(i);
        if (!light.settings.visible || light.settings.energy <= 0.0f) continue;
        if (light.type == LightType::directional) {
            if (plan.sun == NO_INDEX) plan.sun = i;
            continue;
        }
        const glm::vec3 position{light.transform[3]};
        if (!frustum_.intersects_sphere(position, light.settings.range)) continue;
        const float d = std::max(glm::length(position - plan.camera.position) - light.settings.range, 0.0f);
        light_candidates_.push_back({d, i});
    }
    if (light_candidates_.size() > static_cast<size_t>(MAX_FRAME_LIGHTS)) {
        std::nth_element(light_candidates_.begin(), light_candidates_.begin() + MAX_FRAME_LIGHTS,
                         light_candidates_.end());
        light_candidates_.resize(MAX_FRAME_LIGHTS);
    }
    std::sort(light_candidates_.begin(), light_candidates_.end());
    for (const auto& candidate : light_candidates_) plan.lights.push_back(candidate.second);
}

void FramePlanner::fit_cascades(const SceneState& state, FramePlan& plan) {
    if (plan.sun == NO_INDEX) return;
    const LightRecord& sun = state.lights.at(plan.sun);
    const DirectionalShadowSettings& shadow = sun.settings.directional_shadow;
    const float max_distance = std::min(shadow.max_distance, plan.camera.settings.far);
    if (!sun.settings.shadows || max_distance <= plan.camera.settings.near) return;
    const int count = shadow.splits == 1 ? 1 : (shadow.splits == 2 ? 2 : 4);
    const int atlas = std::clamp(shadow.atlas_size, 256, 16384);
    const int tile = count == 1 ? atlas : atlas / 2;
    plan.atlas_size = count == 4 ? glm::ivec2(atlas) : (count == 2 ? glm::ivec2(atlas, tile) : glm::ivec2(atlas));
    const float fractions[4][4] = {{1, 1, 1, 1}, {shadow.split_1, 1, 1, 1}, {}, {shadow.split_1, shadow.split_2, shadow.split_3, 1}};
    const float aspect = static_cast<float>(plan.output_width) / static_cast<float>(plan.output_height);
    light_view_ = light_view(-glm::vec3(sun.transform[2]));
    view_forward_ = -glm::normalize(glm::vec3(plan.camera.transform[2]));
    float near = plan.camera.settings.near;
    for (int c = 0; c < count; ++c) {
        CascadePlan& cascade = plan.cascades[c];
        const float frac = c == count - 1 ? 1.0f : std::clamp(fractions[count - 1][c], 0.01f, 1.0f);
        cascade.split_far = std::max(frac * max_distance, near + 0.01f);
        const auto corners = slice_corners(plan.camera.settings, plan.camera.transform, aspect, near, cascade.split_far);
        fits_[c] = fit_cascade(corners, light_view_, tile);
        caster_top_[c] = fits_[c].center.z + fits_[c].radius;
        cascade.atlas_rect = glm::ivec4((c & 1) * tile, (c >> 1) * tile, tile, tile);
        cascade.texel_size = 2.0f * fits_[c].radius / static_cast<float>(tile);
        // The slice itself in light space: every point that reads this cascade lies inside it, so a
        // caster beside it or under it darkens no texel that is read.
        Aabb slice;
        std::array<glm::vec2, 8> seen{};
        for (size_t k = 0; k < corners.size(); ++k) {
            const glm::vec3 p(light_view_ * glm::vec4(corners[k], 1.0f));
            slice.expand(p);
            seen[k] = glm::vec2(p);
        }
        const float margin = (RECEIVER_MARGIN_TEXELS + std::max(shadow.bias, 0.0f)) * cascade.texel_size;
        slice.min -= glm::vec3(margin);
        slice.max += glm::vec3(margin);
        receivers_[c] = slice;
        receiver_edges_[c] = outline_of(seen, margin);
        receiver_margin_[c] = margin;
        // What the view draws in the slice narrows it further (finish_receivers). The slice it is
        // clipped by reaches a little past the splits, over the rounding of the pixels' own
        // distances, never behind the camera's near plane.
        const bool ortho = plan.camera.settings.projection == Projection::orthographic;
        const float widen = 0.01f + cascade.split_far * 1e-4f;
        const float from = ortho ? near - widen : std::max(near - widen, plan.camera.settings.near * 0.5f);
        widened_slice(plan.camera.settings, plan.camera.transform, aspect, from, cascade.split_far + widen, widen,
                      slice_corners_[c], slice_planes_[c]);
        slice_depths_[c] = glm::vec2(from, cascade.split_far + widen);
        near = cascade.split_far;
    }
    plan.cascade_count = count;
}

void FramePlanner::reserve_room(const SceneState& state, FramePlan& plan) {
    // Room for the instances culling can keep, whatever the multimeshes show this frame: the
    // view, every cascade and every shadowed spot may keep all of them. It grows only when
    // instances are allocated.
    if (multimesh_sizes_seen_ != state.multimesh_sizes) {
        multimesh_room_ = 0;
        multimesh_largest_ = 0;
        for (uint32_t m = 0; m < state.multimeshes.capacity(); ++m) {
            if (!state.multimeshes.alive(m)) continue;
            multimesh_room_ += state.multimeshes.at(m).count;
            multimesh_largest_ = std::max<size_t>(multimesh_largest_, state.multimeshes.at(m).count);
        }
        multimesh_sizes_seen_ = state.multimesh_sizes;
    }
    plan.instance_indices.reserve(multimesh_room_ * static_cast<size_t>(1 + MAX_CASCADES + MAX_SPOT_SHADOWS));
    spheres_.reserve(multimesh_largest_);
    // Room for every item the frame may list, from the surfaces the instances' meshes hold: a
    // surface gives at most its passes and its overlay's in view, and one item per cascade and
    // per spot shadow. The lists grow when instances or meshes change, never because more of
    // them come into view or into a cascade.
    // A quarter more is taken when it grows, so that instances coming one by one do not move
    // the lists each time.
    const auto surfaces = static_cast<size_t>(std::max<int64_t>(state.instance_surfaces, 0));
    const auto room_for = [](std::vector<DrawItem>& items, size_t n) {
        if (items.capacity() < n) items.reserve(n + n / 4);
    };
    room_for(plan.opaque, surfaces * 2 * MAX_MATERIAL_PASSES);
    room_for(plan.transparent, surfaces * 2 * MAX_MATERIAL_PASSES);
    room_for(plan.shadow_items, surfaces * static_cast<size_t>(plan.cascade_count));
    room_for(plan.spot_items, surfaces * static_cast<size_t>(plan.spot_shadow_count));
}

void FramePlanner::read_entry(SceneState& state, uint32_t index, CullEntry& entry) const {
    entry.seen = state.edits;
    const uint32_t generation = state.instances.id_at(index).generation;
    entry.alive = state.instances.alive(index);
    // Another instance in the slot starts without the last one's range answers.
    if (!entry.alive || generation != entry.generation) entry.in_range_mask = 0;
    entry.generation = generation;
    entry.drawable = false;
    entry.mesh = NO_INDEX;
    entry.multimesh = NO_INDEX;
    entry.parent = NO_INDEX;
    if (!entry.alive) return;
    InstanceRecord& instance = state.instances.at(index);
    if (instance.multimesh.is_valid()) {
        entry.multimesh = instance.multimesh.index;
        if (const MultimeshRecord* multimesh = state.multimeshes.get(instance.multimesh)) {
            if (multimesh->mesh.is_valid()) entry.mesh = multimesh->mesh.index;
        }
    } else if (instance.mesh.is_valid()) {
        entry.mesh = instance.mesh.index;
    }
    const bool drawn = refresh_aabb(state, instance);
    entry.drawable = instance.visible && drawn;
    entry.box = instance.world_aabb;
    entry.range_center = instance.world_aabb.is_empty() ? glm::vec3(instance.transform[3]) : instance.world_aabb.center();
    entry.range = instance.range;
    entry.ranged = instance.range.begin > 0.0f || instance.range.end > 0.0f;
    if (instance.visibility_parent.is_valid()) {
        entry.parent = instance.visibility_parent.index;
        entry.parent_generation = instance.visibility_parent.generation;
    }
    entry.layers = instance.layers;
    entry.cast_shadows = instance.cast_shadows;
}

const CullEntry& FramePlanner::current_entry(SceneState& state, uint32_t index) {
    CullEntry& entry = entries_[index];
    const bool current = entry.seen != 0 && state.instance_edits.at(index) <= entry.seen &&
                         (entry.mesh == NO_INDEX || state.mesh_edits.at(entry.mesh) <= entry.seen) &&
                         (entry.multimesh == NO_INDEX || state.multimesh_edits.at(entry.multimesh) <= entry.seen);
    if (!current) read_entry(state, index, entry);
    return entry;
}

bool FramePlanner::take_bones(SceneState& state, uint32_t index) {
    if (!state.are_bones_due(index)) return false;
    state.set_bones_due(index, false);
    InstanceRecord& record = state.instances.at(index);
    BoneSource* source = record.bone_source.get();
    if (!source || !source->write_bones(record.bones)) return false;
    if (record.bones.size() > MAX_BONES) record.bones.resize(MAX_BONES);
    record.local_dirty = true;
    state.touch_instance(index);
    return true;
}

void FramePlanner::forget_range_bit(uint32_t bit) {
    for (CullEntry& entry : entries_) entry.in_range_mask &= ~bit;
}

void FramePlanner::gather(SceneState& state, const ViewportRecord& viewport, FramePlan& plan) {
    const uint32_t capacity = state.instances.capacity();
    if (range_stamp_.size() < capacity) {
        range_stamp_.resize(capacity, 0);
        range_cache_.resize(capacity, IN_RANGE);
    }
    if (++stamp_ == 0) {
        std::fill(range_stamp_.begin(), range_stamp_.end(), 0);
        stamp_ = 1;
    }
    camera_position_ = plan.camera.position;
    lod_distance_scale_ = viewport.lod_distance_scale;
    reserve_room(state, plan);
    // Grows with the instance slots only, never from one frame to the next.
    if (entries_.size() < capacity) entries_.resize(capacity);
    if (receiver_cache_.size() < capacity) receiver_cache_.resize(capacity);
    casters_.clear();
    casters_.reserve(capacity);
    if (plan.cascade_count > 0) begin_receivers(plan);
    for (uint32_t i = 0; i < capacity; ++i) {
        const CullEntry& entry = current_entry(state, i);
        if (!entry.drawable) continue;
        if (range_state(i, viewport) != IN_RANGE) continue;
        if (entry.parent != NO_INDEX && entry.parent < capacity) {
            const CullEntry& parent = current_entry(state, entry.parent);
            if (parent.alive && parent.generation == entry.parent_generation &&
                range_state(entry.parent, viewport) != TOO_NEAR) {
                continue;
            }
        }
        // Drawn from here on: a skinned instance takes its due palette now, and its box with it.
        if (take_bones(state, i) && !current_entry(state, i).drawable) continue;
        const Aabb& box = entry.box;
        const bool seen = (entry.layers & plan.camera.settings.cull_mask) != 0;
        if (seen && entry.cast_shadows != ShadowCasting::shadows_only && frustum_.intersects(box)) {
            add_instance(state, i, box, plan);
        }
        if (entry.cast_shadows != ShadowCasting::off && plan.cascade_count > 0) casters_.push_back(i);
        if (entry.cast_shadows != ShadowCasting::off && plan.spot_shadow_count > 0) add_spot_casters(state, i, box, plan);
    }
    // The sun's casters once everything drawn is known: a caster counts in a cascade only where
    // its shadow may fall on something drawn.
    if (plan.cascade_count == 0) return;
    finish_receivers(plan);
    for (const uint32_t i : casters_) add_casters(state, i, entries_[i].box, plan);
}

void FramePlanner::begin_receivers(const FramePlan& plan) {
    ReceiverKey key;
    key.count = plan.cascade_count;
    for (int c = 0; c < plan.cascade_count; ++c) {
        key.corners[c] = slice_corners_[c];
        key.planes[c] = slice_planes_[c];
        key.depths[c] = slice_depths_[c];
        key.radii[c] = fits_[c].radius;
    }
    key.view_projection = plan.camera.view_projection;
    key.camera = camera_position_;
    const glm::mat3 now(light_view_);
    bool fresh = receiver_epoch_ == 0 || !(key == receiver_key_);
    float turn = 0.0f;
    if (!fresh) {
        // How far the turn since the reference moves a point a metre from the camera, at most
        // (the difference's Frobenius norm bounds its largest stretch).
        const glm::mat3 d = now - glm::mat3(reference_light_);
        turn = std::sqrt(glm::dot(d[0], d[0]) + glm::dot(d[1], d[1]) + glm::dot(d[2], d[2]));
        // Past a texel at the slice's farthest corner (or a turn that is no number), the parts are
        // read again in this frame's space.
        for (int c = 0; c < plan.cascade_count && !fresh; ++c) {
            float farthest = 0.0f;
            for (const glm::vec3& p : slice_corners_[c]) {
                farthest = std::max(farthest, glm::length(p - camera_position_));
            }
            fresh = !(turn * farthest <= plan.cascades[c].texel_size);
        }
    }
    if (fresh) {
        ++receiver_epoch_;
        receiver_key_ = key;
        reference_light_ = light_view_;
        turn = 0.0f;
        const glm::mat3 r = glm::transpose(now);  // its columns: the light's axes in world
        reference_abs_ = {glm::abs(r[0]), glm::abs(r[1]), glm::abs(r[2]), glm::abs(r[0] + r[1]), glm::abs(r[0] - r[1])};
        // The slices in that space, where the boxes are clipped by them.
        light_camera_ = glm::vec3(light_view_ * glm::vec4(camera_position_, 1.0f));
        for (int c = 0; c < plan.cascade_count; ++c) {
            for (int k = 0; k < 8; ++k) {
                light_slice_corners_[c][k] = glm::vec3(light_view_ * glm::vec4(slice_corners_[c][k], 1.0f));
            }
            for (int f = 0; f < 6; ++f) {
                const glm::vec4 plane = slice_planes_[c][f];
                const glm::vec3 normal = now * glm::vec3(plane);
                light_slice_planes_[c][f] = glm::vec4(normal, plane.w - glm::dot(normal, glm::vec3(light_view_[3])));
            }
        }
    }
    light_turn_ = turn;
    // Where the camera's point moved from the reference's light space to this frame's; every
    // other point moves by that and at most light_turn_ per metre from it.
    light_shift_ = glm::vec3(light_view_ * glm::vec4(camera_position_, 1.0f)) -
                   glm::vec3(reference_light_ * glm::vec4(camera_position_, 1.0f));
    drawn_.fill(ReceiverPart{});
}

const ReceiverCache& FramePlanner::receiver_parts(uint32_t index, const Aabb& box, const FramePlan& plan,
                                                  uint32_t first, uint32_t count) {
    ReceiverCache& cache = receiver_cache_[index];
    const uint64_t seen = entries_[index].seen;
    if (cache.epoch == receiver_epoch_ && cache.seen == seen) return cache;
    cache.parts.fill(ReceiverPart{});
    cache.cascades = 0;
    cache.seen = seen;
    cache.epoch = receiver_epoch_;
    if (first == NO_INDEX) {
        add_receiver(box, plan.cascade_count, cache);
        return cache;
    }
    for (uint32_t k = first; k < first + count; ++k) {
        const glm::vec4 s = spheres_[plan.instance_indices[k]];
        add_receiver(Aabb{glm::vec3(s) - glm::vec3(s.w), glm::vec3(s) + glm::vec3(s.w)}, plan.cascade_count, cache);
    }
    return cache;
}

void FramePlanner::add_receiver(const Aabb& box, int cascade_count, ReceiverCache& cache) const {
    // The box's span of distances along the view's axis picks the slices it may lie in.
    const glm::vec3 c = box.center();
    const glm::vec3 e = box.extent();
    const float middle = glm::dot(c - camera_position_, view_forward_);
    const float reach = glm::dot(e, glm::abs(view_forward_));
    const float size = std::max({e.x, e.y, e.z});
    // The whole box's extremes in the reference's light space, read once for every cascade.
    ReceiverPart whole;
    bool have_whole = false;
    const auto whole_box = [&]() -> const ReceiverPart& {
        if (have_whole) return whole;
        const glm::vec3 p(reference_light_ * glm::vec4(c, 1.0f));
        const glm::vec3 half(glm::dot(reference_abs_[0], e), glm::dot(reference_abs_[1], e),
                             glm::dot(reference_abs_[2], e));
        const float sum = glm::dot(reference_abs_[3], e), difference = glm::dot(reference_abs_[4], e);
        whole.lo = p - half;
        whole.hi = p + half;
        whole.diagonals = glm::vec4(p.x + p.y + sum, -p.x - p.y + sum, p.x - p.y + difference, p.y - p.x + difference);
        whole.reach = glm::length(glm::abs(c - camera_position_) + e);
        have_whole = true;
        return whole;
    };
    std::array<glm::vec3, 8> corners{};
    bool have_corners = false;
    for (int k = 0; k < cascade_count; ++k) {
        if (middle + reach < slice_depths_[k].x || middle - reach > slice_depths_[k].y) continue;
        ReceiverPart& part = cache.parts[k];
        // Small beside the cascade: the whole box counts, what it adds past the slice is little.
        const int crossed = size <= fits_[k].radius * SMALL_RECEIVER ? 0 : crossed_planes(box, slice_planes_[k]);
        if (crossed < 0) continue;
        cache.cascades |= static_cast<uint8_t>(1u << k);
        if (crossed == 0) {
            merge_part(part, whole_box());
            continue;
        }
        if (!have_corners) {
            // The box's corners in the reference's light space, from its centre and half axes.
            const glm::vec3 p(reference_light_ * glm::vec4(c, 1.0f));
            const glm::mat3 r(reference_light_);
            const glm::vec3 ax = r[0] * e.x, ay = r[1] * e.y, az = r[2] * e.z;
            for (int i = 0; i < 8; ++i) corners[i] = p + (i & 1 ? ax : -ax) + (i & 2 ? ay : -ay) + (i & 4 ? az : -az);
            have_corners = true;
        }
        float farthest = 0.0f;  // squared
        clip_box(corners, box, slice_corners_[k], light_slice_corners_[k], light_slice_planes_[k], crossed,
                 [&](glm::vec3 p) {
                     part.lo = glm::min(part.lo, p);
                     part.hi = glm::max(part.hi, p);
                     part.diagonals = glm::max(part.diagonals, glm::vec4(p.x + p.y, -p.x - p.y, p.x - p.y, p.y - p.x));
                     const glm::vec3 d = p - light_camera_;
                     farthest = std::max(farthest, glm::dot(d, d));
                 });
        part.reach = std::max(part.reach, std::sqrt(farthest));
    }
}

void FramePlanner::finish_receivers(const FramePlan& plan) {
    constexpr float k = 0.70710678f;
    constexpr glm::vec2 normals[4] = {{k, k}, {-k, -k}, {k, -k}, {-k, k}};
    const glm::vec3 s = light_shift_;
    const glm::vec4 diagonal_shift(s.x + s.y, -s.x - s.y, s.x - s.y, s.y - s.x);
    for (int c = 0; c < plan.cascade_count; ++c) {
        // From the reference's light space to this frame's: moved with the camera's point and
        // widened by what the turn may move the farthest point drawn.
        const ReceiverPart& drawn = drawn_[c];
        const float turned = light_turn_ * drawn.reach;
        // Nothing drawn in the slice leaves an empty box: no caster reaches it.
        const float margin = receiver_margin_[c];
        Aabb& r = receivers_[c];
        r.min = glm::max(r.min, drawn.lo + s - glm::vec3(margin + turned));
        r.max = glm::min(r.max, drawn.hi + s + glm::vec3(margin + turned));
        ReceiverOutline& outline = drawn_edges_[c];
        outline.count = 4;
        for (int e = 0; e < 4; ++e) {
            outline.edges[e] = glm::vec3(normals[e], (drawn.diagonals[e] + diagonal_shift[e]) * k + turned + margin);
        }
    }
}

bool FramePlanner::refresh_aabb(SceneState& state, InstanceRecord& instance) const {
    const MeshRecord* mesh = nullptr;
    uint32_t version = 0;
    MultimeshRecord* multimesh = state.multimeshes.get(instance.multimesh);
    if (multimesh) {
        mesh = state.meshes.get(multimesh->mesh);
        if (!mesh) return false;
        if (multimesh->aabb_dirty || multimesh->mesh_version_seen != mesh->version) {
            multimesh->local_aabb = Aabb{};
            const uint32_t n = multimesh->drawn_count();
            // Every multimesh keeps its instances' spheres: the shadow cascades cull them even when
            // the view does not.
            multimesh->spheres.resize(n);
            for (uint32_t k = 0; k < n; ++k) {
                const glm::mat4 m = row_transform(&multimesh->data[k * MULTIMESH_FLOATS]);
                const Aabb box = transform_aabb(m, mesh->aabb);
                multimesh->local_aabb.merge(box);
                multimesh->spheres[k] = glm::vec4(box.center(), glm::length(box.extent()));
            }
            multimesh->aabb_dirty = false;
            multimesh->mesh_version_seen = mesh->version;
        }
        version = multimesh->version ^ (mesh->version << 16);
    } else {
        mesh = state.meshes.get(instance.mesh);
        if (!mesh) return false;
        version = mesh->version;
    }
    if (instance.local_dirty || instance.base_version_seen != version) {
        instance.local_aabb = !instance.custom_aabb.is_empty() ? instance.custom_aabb
                              : multimesh                      ? multimesh->local_aabb
                                                               : posed_aabb(*mesh, instance.bones);
        instance.local_dirty = false;
        instance.base_version_seen = version;
        instance.aabb_dirty = true;
    }
    if (instance.aabb_dirty) {
        instance.world_aabb = transform_aabb(instance.transform, instance.local_aabb);
        instance.aabb_dirty = false;
    }
    return !instance.world_aabb.is_empty();
}

uint8_t FramePlanner::range_state(uint32_t index, const ViewportRecord& viewport) {
    if (range_stamp_[index] == stamp_) return range_cache_[index];
    CullEntry& entry = entries_[index];
    uint8_t result = IN_RANGE;
    if (entry.ranged) {
        const VisibilityRange& range = entry.range;
        const float d = glm::length(entry.range_center - camera_position_) * viewport.lod_distance_scale;
        const bool was_in = viewport.range_bit != 0 && (entry.in_range_mask & viewport.range_bit) != 0;
        const float begin = was_in ? range.begin - range.begin_margin : range.begin;
        const float end = was_in ? range.end + range.end_margin : range.end;
        if (range.begin > 0.0f && d < begin) result = TOO_NEAR;
        else if (range.end > 0.0f && d > end) result = TOO_FAR;
        if (result == IN_RANGE) entry.in_range_mask |= viewport.range_bit;
        else entry.in_range_mask &= ~viewport.range_bit;
    }
    range_stamp_[index] = stamp_;
    range_cache_[index] = result;
    return result;
}

void FramePlanner::add_instance(SceneState& state, uint32_t index, const Aabb& box, FramePlan& plan) {
    DrawItem item;
    const MeshRecord* source = draw_source(state, index, item);
    if (!source) return;
    const MeshRecord& mesh = *source;
    const InstanceRecord& instance = state.instances.at(index);
    if (item.multimesh != NO_INDEX && state.multimeshes.at(item.multimesh).cull_instances) {
        const uint32_t first = static_cast<uint32_t>(plan.instance_indices.size());
        instance_spheres(state.multimeshes.at(item.multimesh), instance.transform);
        const VisibilityRange& range = state.multimeshes.at(item.multimesh).instance_range;
        item.instance_count = keep_instances(plan, [this, &range](glm::vec4 s) {
            return within_range(range, glm::length(glm::vec3(s) - camera_position_) * lod_distance_scale_) &&
                   frustum_.intersects_sphere(glm::vec3(s), s.w);
        });
        if (item.instance_count == 0) return;
        item.first_instance = first;
    }
    if (plan.cascade_count > 0) {
        // What receives the sun's shadows is the instances in view, not the whole set's box.
        const ReceiverCache& parts = receiver_parts(index, box, plan, item.first_instance, item.instance_count);
        for (int c = 0; c < plan.cascade_count; ++c) {
            if (parts.cascades & (1u << c)) merge_part(drawn_[c], parts.parts[c]);
        }
    }
    item.distance = glm::length(box.center() - plan.camera.position);
    choose_lights(state, box, plan, item);
    const bool overlay = state.materials.get(instance.material_overlay) != nullptr;
    for (uint32_t s = 0; s < mesh.surfaces.size(); ++s) {
        const SurfaceRecord& surface = mesh.surfaces[s];
        if (surface.triangle_count == 0) continue;
        item.surface = s;
        item.triangles = surface.triangle_count;
        uint8_t layer = 0;
        add_passes(state, item, resolve_material(state, instance, surface, s), layer, plan);
        if (overlay) add_passes(state, item, instance.material_overlay.index, layer, plan);
    }
    ++plan.stats.visible.objects;
}

void FramePlanner::add_passes(const SceneState& state, DrawItem item, uint32_t material, uint8_t& layer,
                              FramePlan& plan) const {
    for (int pass = 0; pass < MAX_MATERIAL_PASSES; ++pass) {
        item.material = material;
        item.layer = layer++;
        item.priority = render_priority_of(state, material);
        item.sort_key = opaque_key(material, item.distance, item.mesh, item.surface);
        // Later layers are drawn over the first, hence after the opaque pass, as transparent ones.
        const bool after = item.layer > 0 || material_no_depth_test(state, material) ||
                           material_transparency(state, material) == Transparency::alpha_blend;
        (after ? plan.transparent : plan.opaque).push_back(item);
        material = next_pass_of(state, material);
        if (material == NO_INDEX) return;
    }
}

// Whether a caster's box in light space can shadow a cascade: it overlaps the cascade's box, grown
// by CASTER_REACH above it.
static bool reaches(const Aabb& light_box, const CascadeFit& fit) {
    return light_box.max.x >= fit.center.x - fit.radius && light_box.min.x <= fit.center.x + fit.radius &&
           light_box.max.y >= fit.center.y - fit.radius && light_box.min.y <= fit.center.y + fit.radius &&
           light_box.max.z >= fit.center.z - fit.radius && light_box.min.z <= fit.center.z + fit.radius + CASTER_REACH;
}

bool FramePlanner::in_a_cascade(const Aabb& light_box, int count) const {
    for (int c = 0; c < count; ++c) {
        if (reaches(light_box, fits_[c])) return true;
    }
    return false;
}

void FramePlanner::add_casters(SceneState& state, uint32_t index, const Aabb& box, FramePlan& plan) {
    const Aabb light_box = transform_aabb(light_view_, box);
    // Most of the city lies beside every cascade: that is known from the box alone.
    if (!in_a_cascade(light_box, plan.cascade_count)) return;
    DrawItem source_item;
    const MeshRecord* source = draw_source(state, index, source_item);
    if (!source) return;
    const MeshRecord& mesh = *source;
    const InstanceRecord& instance = state.instances.at(index);
    const MultimeshRecord* multimesh = source_item.multimesh != NO_INDEX ? &state.multimeshes.at(source_item.multimesh) : nullptr;
    bool have_spheres = false;
    // The light's view is rigid: distances to the camera read the same in its space.
    const glm::vec3 camera_in_light(light_view_ * glm::vec4(camera_position_, 1.0f));
    for (int c = 0; c < plan.cascade_count; ++c) {
        const CascadeFit& fit = fits_[c];
        if (!reaches(light_box, fit)) continue;
        DrawItem item = source_item;
        item.cascade = static_cast<uint8_t>(c);
        // Instances are culled one by one when the multimesh asks for it, and otherwise in a
        // cascade whose receivers it reaches out of: there some of them shadow nothing seen.
        const bool culled =
            multimesh && (multimesh->cull_instances || !over_receivers(c, light_box.min, light_box.max));
        if (culled && !have_spheres) {
            // Each instance's sphere in light space, once for every cascade.
            instance_spheres(*multimesh, light_view_ * instance.transform);
            have_spheres = true;
        }
        if (culled) {
            const uint32_t first = static_cast<uint32_t>(plan.instance_indices.size());
            float top = -1e30f;
            // The cascade's depth range follows every caster over its square, drawn or not, so that
            // leaving out those that reach no receiver changes no depth stored.
            item.instance_count = keep_instances(plan, [&](glm::vec4 p) {
                const float r = p.w;
                if (multimesh->cull_instances &&
                    !within_range(multimesh->instance_range, glm::length(glm::vec3(p) - camera_in_light) * lod_distance_scale_)) {
                    return false;
                }
                const bool in = std::abs(p.x - fit.center.x) <= fit.radius + r && std::abs(p.y - fit.center.y) <= fit.radius + r &&
                                p.z + r >= fit.center.z - fit.radius && p.z - r <= fit.center.z + fit.radius + CASTER_REACH;
                if (in) top = std::max(top, p.z + r);
                return in && reaches_receivers(c, glm::vec3(p) - glm::vec3(r), glm::vec3(p) + glm::vec3(r));
            });
            caster_top_[c] = std::max(caster_top_[c], std::min(top, fit.center.z + fit.radius + CASTER_REACH));
            if (item.instance_count == 0) continue;
            item.first_instance = first;
        } else {
            caster_top_[c] = std::max(caster_top_[c], std::min(light_box.max.z, fit.center.z + fit.radius + CASTER_REACH));
            if (!reaches_receivers(c, light_box.min, light_box.max)) continue;
        }
        for (uint32_t s = 0; s < mesh.surfaces.size(); ++s) {
            const SurfaceRecord& surface = mesh.surfaces[s];
            if (surface.triangle_count == 0) continue;
            item.surface = s;
            item.triangles = surface.triangle_count;
            item.material = resolve_material(state, instance, surface, s);
            item.sort_key = (static_cast<uint64_t>(c) << 56) | batch_key(item.material, item.mesh, s);
            plan.shadow_items.push_back(item);
        }
        ++plan.stats.shadow.objects;
    }
}

bool FramePlanner::reaches_receivers(int cascade, glm::vec3 lo, glm::vec3 hi) const {
    const Aabb& r = receivers_[cascade];
    // Wholly below the slice's lowest point (further from the light), or beside its box: no
    // shadow on it.
    if (hi.z < r.min.z || hi.x < r.min.x || lo.x > r.max.x || hi.y < r.min.y || lo.y > r.max.y) return false;
    // Beside the slice's outline or that of what is drawn in it, seen from the sun.
    return !beside(receiver_edges_[cascade], lo, hi) && !beside(drawn_edges_[cascade], lo, hi);
}

bool FramePlanner::over_receivers(int cascade, glm::vec3 lo, glm::vec3 hi) const {
    const Aabb& r = receivers_[cascade];
    if (lo.z < r.min.z || lo.x < r.min.x || hi.x > r.max.x || lo.y < r.min.y || hi.y > r.max.y) return false;
    return within(receiver_edges_[cascade], lo, hi) && within(drawn_edges_[cascade], lo, hi);
}

void FramePlanner::instance_spheres(const MultimeshRecord& multimesh, const glm::mat4& to_space) {
    const float scale = std::sqrt(std::max({glm::dot(glm::vec3(to_space[0]), glm::vec3(to_space[0])),
                                            glm::dot(glm::vec3(to_space[1]), glm::vec3(to_space[1])),
                                            glm::dot(glm::vec3(to_space[2]), glm::vec3(to_space[2]))}));
    const size_t n = std::min<size_t>(multimesh.drawn_count(), multimesh.spheres.size());
    spheres_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const glm::vec4 s = multimesh.spheres[k];
        spheres_[k] = glm::vec4(glm::vec3(to_space * glm::vec4(glm::vec3(s), 1.0f)), s.w * scale);
    }
}

template <typename Keep>
uint32_t FramePlanner::keep_instances(FramePlan& plan, Keep keep) const {
    uint32_t kept = 0;
    for (uint32_t k = 0; k < spheres_.size(); ++k) {
        if (!keep(spheres_[k])) continue;
        plan.instance_indices.push_back(k);
        ++kept;
    }
    return kept;
}

void FramePlanner::pick_spot_shadows(const SceneState& state, FramePlan& plan) {
    for (uint32_t i = 0; i < plan.lights.size() && plan.spot_shadow_count < MAX_SPOT_SHADOWS; ++i) {
        const LightRecord& light = state.lights.at(plan.lights[i]);
        if (light.type != LightType::spot || !light.settings.shadows) continue;
        const int slot = plan.spot_shadow_count++;
        SpotShadowPlan& spot = plan.spot_shadows[slot];
        const float angle = std::clamp(light.settings.spot_angle, 1.0f, 80.0f);
        const float range = std::max(light.settings.range, 0.1f);
        spot.view_projection = glm::perspective(glm::radians(angle * 2.0f), 1.0f, std::min(0.05f, range * 0.5f), range) *
                               glm::inverse(light.transform);
        spot.atlas_rect = glm::ivec4((slot % 4) * SPOT_SHADOW_TILE, (slot / 4) * SPOT_SHADOW_TILE, SPOT_SHADOW_TILE,
                                     SPOT_SHADOW_TILE);
        spot.light = i;
        spot_frusta_[slot] = Frustum(spot.view_projection);
    }
}

void FramePlanner::add_spot_casters(SceneState& state, uint32_t index, const Aabb& box, FramePlan& plan) {
    bool in_a_spot = false;
    for (int c = 0; c < plan.spot_shadow_count && !in_a_spot; ++c) in_a_spot = spot_frusta_[c].intersects(box);
    if (!in_a_spot) return;
    DrawItem source_item;
    const MeshRecord* mesh = draw_source(state, index, source_item);
    if (!mesh) return;
    const InstanceRecord& instance = state.instances.at(index);
    // A multimesh culled instance by instance is so in each spot too, with its instance range.
    const MultimeshRecord* culled = source_item.multimesh != NO_INDEX && state.multimeshes.at(source_item.multimesh).cull_instances
                                        ? &state.multimeshes.at(source_item.multimesh)
                                        : nullptr;
    if (culled) instance_spheres(*culled, instance.transform);
    for (int c = 0; c < plan.spot_shadow_count; ++c) {
        if (!spot_frusta_[c].intersects(box)) continue;
        DrawItem item = source_item;
        item.cascade = static_cast<uint8_t>(c);
        if (culled) {
            const uint32_t first = static_cast<uint32_t>(plan.instance_indices.size());
            const Frustum& frustum = spot_frusta_[c];
            item.instance_count = keep_instances(plan, [&](glm::vec4 p) {
                return within_range(culled->instance_range, glm::length(glm::vec3(p) - camera_position_) * lod_distance_scale_) &&
                       frustum.intersects_sphere(glm::vec3(p), p.w);
            });
            if (item.instance_count == 0) continue;
            item.first_instance = first;
        }
        for (uint32_t s = 0; s < mesh->surfaces.size(); ++s) {
            const SurfaceRecord& surface = mesh->surfaces[s];
            if (surface.triangle_count == 0) continue;
            item.surface = s;
            item.triangles = surface.triangle_count;
            item.material = resolve_material(state, instance, surface, s);
            item.sort_key = (static_cast<uint64_t>(c) << 56) | batch_key(item.material, item.mesh, s);
            plan.spot_items.push_back(item);
        }
        ++plan.stats.shadow.objects;
    }
}

void FramePlanner::finish_spot_shadows(FramePlan& plan) {
    if (plan.spot_shadow_count == 0) return;
    std::sort(plan.spot_items.begin(), plan.spot_items.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.sort_key < b.sort_key; });
    uint32_t cursor = 0;
    for (int c = 0; c < plan.spot_shadow_count; ++c) {
        SpotShadowPlan& spot = plan.spot_shadows[c];
        spot.first_item = cursor;
        while (cursor < plan.spot_items.size() && plan.spot_items[cursor].cascade == c) ++cursor;
        spot.item_count = cursor - spot.first_item;
    }
}

void FramePlanner::choose_lights(const SceneState& state, const Aabb& box, FramePlan& plan, DrawItem& item) const {
    std::array<float, MAX_LIGHTS_PER_OBJECT> best{};
    int n = 0;
    for (uint32_t i = 0; i < plan.lights.size(); ++i) {
        const LightRecord& light = state.lights.at(plan.lights[i]);
        const float d = box_distance(glm::vec3(light.transform[3]), box);
        if (d > light.settings.range) continue;
        if (n == MAX_LIGHTS_PER_OBJECT && d >= best[n - 1]) continue;
        int at = n < MAX_LIGHTS_PER_OBJECT ? n++ : n - 1;
        while (at > 0 && best[at - 1] > d) {
            best[at] = best[at - 1];
            item.lights[at] = item.lights[at - 1];
            --at;
        }
        best[at] = d;
        item.lights[at] = static_cast<uint8_t>(i);
    }
    item.light_count = static_cast<uint8_t>(n);
}

void FramePlanner::finish_cascades(FramePlan& plan) {
    if (plan.cascade_count == 0) return;
    std::sort(plan.shadow_items.begin(), plan.shadow_items.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.sort_key < b.sort_key; });
    uint32_t cursor = 0;
    for (int c = 0; c < plan.cascade_count; ++c) {
        CascadePlan& cascade = plan.cascades[c];
        cascade.first_item = cursor;
        while (cursor < plan.shadow_items.size() && plan.shadow_items[cursor].cascade == c) ++cursor;
        cascade.item_count = cursor - cascade.first_item;
        const CascadeFit& fit = fits_[c];
        const float top = caster_top_[c] + 1.0f;
        const float bottom = fit.center.z - fit.radius - 1.0f;
        const glm::mat4 projection = glm::ortho(fit.center.x - fit.radius, fit.center.x + fit.radius,
                                                fit.center.y - fit.radius, fit.center.y + fit.radius, -top, -bottom);
        cascade.view_projection = projection * light_view_;
    }
}

void FramePlanner::count(FramePlan& plan) const {
    const auto add = [](PassStats& pass, const std::vector<DrawItem>& items) {
        for (const DrawItem& item : items) {
            ++pass.draw_calls;
            pass.primitives += static_cast<uint64_t>(item.triangles) * item.instance_count;
        }
    };
    add(plan.stats.visible, plan.opaque);
    add(plan.stats.visible, plan.transparent);
    add(plan.stats.shadow, plan.shadow_items);
    add(plan.stats.shadow, plan.spot_items);
}

}  // namespace engine::render
