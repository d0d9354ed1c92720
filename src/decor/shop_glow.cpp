/*
 * Keeps shop-front records grouped by owner in one registry, and draws the nearest of them as
 * instances of a single multimesh. Registering raises a version counter and has the drawing node
 * created; from then on the node decides each frame, from the switch, the sun and the eye's
 * height, whether to glow. It searches the registry again only when the camera has moved far
 * enough or the version differs from the one it noted. The registry, the version, the switch and
 * the link to the node are function statics without a lock, so calls must stay on one thread.
 */
#include "src/decor/shop_glow.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/contact_shadows.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/surface_height.h"
#include "src/temps/day_night_cycle.h"

namespace game {
namespace {

// Fetched again at each use. Callers take null as running without a renderer and skip the drawing
// calls.
engine::render::RenderServer* rs() { return engine::World3D::current().render; }

// One owner's fronts and their rectangle in world x and z (min x, min z, max x, max z).
struct FrontSource {
    // Does not keep the owner alive: the records may outlast it until the next count or search
    // drops them.
    engine::ObjectRef<engine::Node3D> owner;
    std::vector<float> records;
    glm::vec4 bounds{0.0F};
};

std::vector<FrontSource>& sources() {
    static std::vector<FrontSource> s;
    return s;
}

uint64_t& version_counter() {
    static uint64_t v = 0;
    return v;
}

bool& enabled_flag() {
    static bool on = true;
    return on;
}

// Set by ensure while the node still waits, set again when a node enters the tree, and emptied
// when that node leaves or is destroyed.
engine::ObjectRef<ShopGlow>& current_node() {
    static engine::ObjectRef<ShopGlow> node;
    return node;
}

void drop_freed() {
    std::erase_if(sources(), [](const FrontSource& s) { return !s.owner.alive(); });
}

// Starts from an inverted rectangle, so the first record sets all four sides. Records at x 10, z 5
// and at x 4, z 9 give (4, 5, 10, 9). Without a record the rectangle would stay inverted; the
// caller passes at least one.
glm::vec4 bounds_of(std::span<const float> records) {
    glm::vec4 b(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest());
    for (size_t i = 0; i + ShopGlow::STRIDE <= records.size(); i += ShopGlow::STRIDE) {
        b = {std::min(b.x, records[i]), std::min(b.y, records[i + 2]), std::max(b.z, records[i]),
             std::max(b.w, records[i + 2])};
    }
    return b;
}

}  // namespace

float ShopGlow::range_for(std::string_view preset) {
    if (preset == "tres_bas") return 30.0F;
    if (preset == "mobile") return 35.0F;
    if (preset == "bas") return 40.0F;
    if (preset == "eleve") return 75.0F;
    if (preset == "ultra") return 95.0F;
    return DEFAULT_RANGE;
}

int ShopGlow::max_fronts_for(std::string_view preset) {
    if (preset == "tres_bas") return 24;
    if (preset == "mobile") return 40;
    if (preset == "bas") return 56;
    if (preset == "eleve") return 160;
    if (preset == "ultra") return 224;
    return DEFAULT_MAX_FRONTS;
}

void ShopGlow::register_fronts(const engine::Node3D* owner, std::span<const float> records) {
    if (owner == nullptr) return;
    // Fewer than seven floats hold no whole record, so this counts as an empty list and removes
    // the owner's entry.
    if (records.size() < STRIDE) {
        unregister_fronts(owner);
        return;
    }
    const engine::ObjectRef<engine::Node3D> ref(owner);
    FrontSource* source = nullptr;
    // An owner has at most one entry; registering again overwrites it instead of adding a second.
    for (FrontSource& s : sources()) {
        if (s.owner == ref) source = &s;
    }
    if (source == nullptr) source = &sources().emplace_back(FrontSource{ref, {}, {}});
    // Whole records only: a torn tail is left out.
    source->records.assign(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(records.size() / STRIDE * STRIDE));
    // Computed from the cut copy: 16 floats given leave 16 / 7 * 7 = 14 stored, which is two
    // records.
    source->bounds = bounds_of(source->records);
    ++version_counter();
    ensure(owner);
}

void ShopGlow::unregister_fronts(const engine::Node3D* owner) {
    const engine::ObjectRef<engine::Node3D> ref(owner);
    if (std::erase_if(sources(), [&ref](const FrontSource& s) { return s.owner == ref; }) > 0) ++version_counter();
}

size_t ShopGlow::count_registered() {
    drop_freed();
    size_t n = 0;
    for (const FrontSource& s : sources()) n += s.records.size() / STRIDE;
    return n;
}

uint64_t ShopGlow::version() { return version_counter(); }

void ShopGlow::nearest_fronts(glm::vec3 center, int count, float radius, std::vector<float>& out) {
    // Fronts lost with a freed owner are a change of the registry too, so a shorter list raises
    // the version.
    const size_t before = sources().size();
    drop_freed();
    if (sources().size() != before) ++version_counter();
    struct Near {
        float distance2;
        const float* record;
    };
    // The entries point into the registry's own vectors and hold only for this call; the records
    // are copied to `out` before it returns.
    static std::vector<Near> near;  // main thread only, kept from call to call
    near.clear();
    const float r2 = radius * radius;
    for (const FrontSource& s : sources()) {
        const engine::Node3D* owner = s.owner.get();
        // An owner outside the tree still counts; one is skipped for being hidden only while it is
        // in the tree.
        if (owner == nullptr || (owner->is_inside_tree() && !owner->is_visible_in_tree())) continue;
        const glm::vec4& b = s.bounds;
        // The rectangle's y and w are limits in z. With x from 0 to 100 and a radius of 55, a
        // centre at x 156 skips the source, while one at 155 has its records tested.
        if (center.x < b.x - radius || center.x > b.z + radius || center.z < b.y - radius || center.z > b.w + radius)
            continue;
        for (size_t i = 0; i + STRIDE <= s.records.size(); i += STRIDE) {
            const float dx = s.records[i] - center.x;
            const float dz = s.records[i + 2] - center.z;
            const float d2 = dx * dx + dz * dz;
            if (d2 < r2) near.push_back({d2, &s.records[i]});
        }
    }
    // Nearest first; ties in registration order, the records standing in the sources' order.
    const auto nearer = [](const Near& a, const Near& b) {
        if (a.distance2 != b.distance2) return a.distance2 < b.distance2;
        return std::less<>()(a.record, b.record);
    };
    // A negative count means no limit. Only the first `keep` entries are put in order, the rest is
    // left unsorted.
    const size_t keep = count < 0 ? near.size() : std::min(near.size(), static_cast<size_t>(count));
    std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(keep), near.end(), nearer);
    out.clear();
    for (size_t i = 0; i < keep; ++i) out.insert(out.end(), near[i].record, near[i].record + STRIDE);
}

std::vector<float> ShopGlow::nearest_fronts(glm::vec3 center, int count, float radius) {
    std::vector<float> out;
    nearest_fronts(center, count, radius, out);
    return out;
}

// Only stores the flag; the node reads it in its next _process and shows or hides itself then.
void ShopGlow::set_enabled(bool on) { enabled_flag() = on; }

bool ShopGlow::enabled() { return enabled_flag(); }

// The node itself stays. The raised version makes a glowing node search again, find nothing and
// draw no instance.
void ShopGlow::clear() {
    sources().clear();
    ++version_counter();
    enabled_flag() = true;
}

void ShopGlow::ensure(const engine::Node* from) {
    if (from == nullptr || !from->is_inside_tree()) return;
    // A new node enters the tree only with the deferred call, so `waiting_` keeps further
    // registrations before then from making a second one.
    if (const ShopGlow* node = current_node().get();
        node != nullptr && !node->is_queued_for_deletion() && (node->waiting_ || node->is_inside_tree()))
        return;
    auto node = std::make_unique<ShopGlow>();
    node->waiting_ = true;
    current_node() = engine::ObjectRef<ShopGlow>(node.get());
    engine::SceneTree* tree = from->tree();
    // The deferred call must be copyable: the node waits in a shared holder, freed with the
    // call when the tree goes first.
    auto holder = std::make_shared<std::unique_ptr<ShopGlow>>(std::move(node));
    tree->call_deferred([tree, holder] {
        if (!*holder) return;
        engine::Node* parent = tree->current_scene() != nullptr ? tree->current_scene() : tree->root();
        // Moving the node out empties the holder and gives the parent ownership. Without a parent
        // the holder keeps the node and frees it together with the call.
        if (parent != nullptr) parent->add_child(std::move(*holder));
    });
}

ShopGlow* ShopGlow::current() { return current_node().get(); }

// INSTANCE_CUSTOM holds a record's last four values, in the order refresh writes them: direction x
// and z, half length, gain. A direction of (1, 0) sends the patch out along (0, -1), and a half
// length of 4 m is widened to 4.6. With a max_distance of 55 the fade starts at 41.25 m and
// reaches zero at 55.
engine::render::ShaderCode ShopGlow::shader_code() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform float max_distance;
const float GLOW_DEPTH = 3.2;
const float GLOW_WIDEN = 0.6;
)";
    // The square becomes the patch out from the front: across its length (widened a little) and
    // GLOW_DEPTH m towards the street, the front's left; a breath above the pavement.
    code.vertex = R"(
vec2 dir = INSTANCE_CUSTOM.xy;
vec2 out_dir = vec2(dir.y, -dir.x);
float half_length = INSTANCE_CUSTOM.z + GLOW_WIDEN;
vec2 p = dir * (VERTEX.x * 2.0 * half_length) + out_dir * ((VERTEX.z + 0.5) * GLOW_DEPTH);
VERTEX = vec3(p.x, 0.04, p.y);
)";
    // Strongest against the window, fading towards the street and at the front's ends, and with
    // the distance to the camera.
    code.fragment = R"(
float across = abs(UV.x * 2.0 - 1.0);
float out_share = clamp(UV.y, 0.0, 1.0);
float ends = 1.0 - smoothstep(0.55, 1.0, across);
float falloff = (1.0 - out_share) * (1.0 - out_share);
float d = length(u_camera_time.xyz - WORLD_POSITION);
float fade = 1.0 - smoothstep(0.75 * max_distance, max_distance, d);
ALBEDO = vec3(1.0, 0.78, 0.5);
EMISSION = vec3(1.0, 0.72, 0.42) * 0.6;
ALPHA = clamp(INSTANCE_CUSTOM.w * 0.55 * ends * falloff * fade, 0.0, 1.0);
)";
    code.transparency = engine::render::Transparency::alpha_blend;
    // The vertex code maps the square's z to the front's left, which mirrors it and reverses its
    // winding. Without culling it is drawn whichever way it faces.
    code.cull = engine::render::CullMode::disabled;
    code.unshaded = true;
    return code;
}

ShopGlow::ShopGlow() : engine::Node3D(NODE_NAME) {
    set_as_top_level(true);
    // Hidden until wanted, so that showing it reaches the renderer.
    set_visible(false);
    engine::render::RenderServer* server = rs();
    // Without a renderer the node still works as a scene node, its ids left as they were
    // default-made.
    if (server == nullptr) return;
    mesh_ = server->mesh_create();
    // The shader lays the square out in front of its shop.
    server->mesh_add_surface(mesh_, ContactShadows::flat_square());
    multimesh_ = server->multimesh_create();
    server->multimesh_set_mesh(multimesh_, mesh_);
    server->multimesh_set_visible_instances(multimesh_, 0);
    shader_ = server->shader_create(shader_code());
    material_ = server->material_create_custom(shader_);
    // Holds the default range for now; _enter_tree sends the preset's.
    server->material_set_param(material_, "max_distance", range_m_);
    instance_ = server->instance_create();
    server->instance_set_multimesh(instance_, multimesh_);
    server->instance_set_material_override(instance_, material_);
    server->instance_set_cast_shadows(instance_, engine::render::ShadowCasting::off);
    // A first box around the world origin; each refresh moves it to the eye.
    server->instance_set_custom_aabb(instance_, engine::render::Aabb{-AABB_HALF, AABB_HALF});
    server->instance_set_visible(instance_, false);
}

ShopGlow::~ShopGlow() {
    // Another node may have become the current one since, and its link must stay.
    if (current_node().get() == this) current_node() = {};
    engine::render::RenderServer* server = rs();
    if (server == nullptr) return;
    // Users go before what they use: the instance first, then the material and its shader, then
    // the multimesh and its mesh.
    server->free(instance_);
    server->free(material_);
    server->free(shader_);
    server->free(multimesh_);
    server->free(mesh_);
}

void ShopGlow::_enter_tree() {
    engine::Node3D::_enter_tree();
    // Makes a node added without ensure the current one as well, so ensure does not create another
    // beside it.
    current_node() = engine::ObjectRef<ShopGlow>(this);
    waiting_ = false;
    const SettingsManager* settings = SettingsManager::instance();
    // The preset is read on entering only, so range and count then hold until the node enters a
    // tree again.
    const std::string preset = settings != nullptr ? settings->graphics_quality : std::string("moyen");
    range_m_ = range_for(preset);
    max_fronts_ = max_fronts_for(preset);
    if (rs() != nullptr) rs()->material_set_param(material_, "max_distance", range_m_);
    set_process(true);
}

void ShopGlow::_exit_tree() {
    if (current_node().get() == this) current_node() = {};
    engine::Node3D::_exit_tree();
}

void ShopGlow::_visibility_changed() {
    if (rs() != nullptr && instance_.is_valid()) rs()->instance_set_visible(instance_, is_visible_in_tree());
}

void ShopGlow::_process(double /*delta*/) {
    engine::SceneTree* t = tree();
    if (t == nullptr) return;
    // The sun of the game's clock (the day and night cycle); no clock or no sun: no glow.
    const auto* clock = t->first_in_group<WorldClock>(WorldClock::GROUP);
    const std::optional<double> sun = clock != nullptr ? clock->sun_elevation() : std::nullopt;
    // The level must exceed LIT_FROM; exactly 0.02 still hides the node.
    const bool wanted = enabled() && sun.has_value() && DayNightCycle::shop_light_level(*sun) > LIT_FROM;
    if (wanted != is_visible()) {
        set_visible(wanted);
        // Forces a new search when the glow comes back, as the camera may be elsewhere by then.
        has_refresh_ = false;
    }
    if (!wanted) return;
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (camera == nullptr) return;
    const glm::vec3 eye = camera->global_position();
    const glm::dvec2 xz(eye.x, eye.z);
    // The limit is on height above the surface, not on y: an eye at 40 over a surface at 12 is 28
    // m up and beyond the 25 m. Where the surface is not loaded the test is skipped and the glow
    // goes on.
    if (SurfaceHeight::is_loaded(xz) && eye.y - static_cast<float>(SurfaceHeight::at(xz)) > MAX_EYE_HEIGHT) {
        // Draws no instance but leaves the node visible. With `has_refresh_` cleared, the first
        // frame back below the limit searches again.
        show_count(0);
        has_refresh_ = false;
        return;
    }
    const glm::vec2 moved(eye.x - refreshed_at_.x, eye.z - refreshed_at_.z);
    // Travel counts in x and z only. Moving 3 m and 2 m gives 13, below 16, and keeps the patches;
    // 3 m and 3 m gives 18 and refreshes.
    if (has_refresh_ && glm::dot(moved, moved) < MOVE_STEP * MOVE_STEP && version_seen_ == version()) return;
    refresh(eye);
}

void ShopGlow::refresh(glm::vec3 pos) {
    ++refreshes_;
    nearest_fronts(pos, max_fronts_, range_m_, near_);
    // Noted after the search, which may drop freed owners and so raise the version.
    has_refresh_ = true;
    refreshed_at_ = pos;
    version_seen_ = version();
    const size_t count = near_.size() / STRIDE;
    engine::render::RenderServer* server = rs();
    if (server != nullptr) {
        // Grows only, with spare room: 40 fronts allocate 72 slots, so up to 72 fit later without
        // a new allocation. The loop below writes each drawn slot again, so nothing from before
        // needs keeping.
        if (capacity_ < count) {
            capacity_ = static_cast<uint32_t>(count) + SPARE_SLOTS;
            server->multimesh_allocate(multimesh_, capacity_);
        }
        for (size_t i = 0; i < count; ++i) {
            const float* r = &near_[i * STRIDE];
            glm::mat4 at(1.0F);
            // The matrix only moves the instance; the shader turns and stretches the square from
            // the custom data.
            at[3] = glm::vec4(r[0], r[1], r[2], 1.0F);
            server->multimesh_instance_set_transform(multimesh_, static_cast<uint32_t>(i), at);
            server->multimesh_instance_set_custom_data(multimesh_, static_cast<uint32_t>(i), {r[3], r[4], r[5], r[6]});
        }
        // The box follows the eye, as the instances do. Its half width of 150 m exceeds the
        // largest preset range, 95 m.
        server->instance_set_custom_aabb(instance_, engine::render::Aabb{pos - AABB_HALF, pos + AABB_HALF});
    }
    show_count(count);
}

void ShopGlow::show_count(size_t count) {
    // Capped by the records held, so the span drawn() returns stays inside `near_`. A count of
    // zero empties that span while the buffer keeps its contents.
    drawn_ = std::min(count, near_.size() / STRIDE);
    showing_ = drawn_ > 0;
    if (rs() != nullptr) rs()->multimesh_set_visible_instances(multimesh_, static_cast<int>(drawn_));
}

}  // namespace game
