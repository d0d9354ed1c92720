/*
 * Places one instanced quad per nearby lamp and lets the shader stretch it into a streak towards
 * the eye. The constructor creates the server objects, _ready picks reach and shader from the
 * graphics preset, and _process then shows or hides the node, updates the dusk level and calls
 * refresh after enough camera travel. refresh turns the lamp list into instance transforms and
 * custom data, with ground heights cached by ground_under. The static streak functions repeat on
 * the CPU the formulas written in the shader strings, so a change to a formula or constant has to
 * be made in both.
 */
#include "src/decor/light_reflections.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/easing.h"
#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/light_reflection_shaders.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/surface_height.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/night_ambiance.h"

namespace game {
namespace {

engine::render::RenderServer* rs() { return engine::World3D::current().render; }

// The 1 × 1 quad, three inner cuts along its length: five rows of two vertices; u across
// (0 .. 1), v along from the lamp's end (0) to the eye's (1).
engine::render::SurfaceArrays streak_quad() {
    // The vertex shader uses these positions as parameters, not as metres: z + 0.5 runs from the
    // streak's start to its end, and x × 2 gives -1 or 1 for the side.
    engine::render::SurfaceArrays quad;
    for (int row = 0; row < LightReflections::STREAK_ROWS; ++row) {
        const float v = static_cast<float>(row) / static_cast<float>(LightReflections::STREAK_ROWS - 1);
        for (int side = 0; side < 2; ++side) {
            quad.positions.emplace_back(static_cast<float>(side) - 0.5F, 0.0F, v - 0.5F);
            quad.normals.emplace_back(0.0F, 1.0F, 0.0F);
            quad.uvs.emplace_back(static_cast<float>(side), v);
        }
    }
    for (uint32_t row = 0; row + 1 < LightReflections::STREAK_ROWS; ++row) {
        const uint32_t a = row * 2;
        // Two triangles join each row to the next: the first pair is 0, 2, 1 and 1, 2, 3. Five
        // rows give eight triangles.
        quad.indices.insert(quad.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    return quad;
}

}  // namespace

// The range also becomes the shader's max_distance, where streaks have faded out; the fade begins
// at three quarters of it, so at 120 m for "eleve". Keep the largest range below AABB_HALF's 200
// m, or distant streaks leave the culling box.
ReflectionReach LightReflections::reach_for(std::string_view preset) {
    if (preset == "tres_bas") return {60.0F, 48};
    if (preset == "mobile") return {80.0F, 48};
    if (preset == "bas") return {100.0F, 48};
    if (preset == "eleve") return {160.0F, 160};
    if (preset == "ultra") return {180.0F, 160};
    return {110.0F, 64};
}

ReflectionShader LightReflections::shader_for(std::string_view preset, std::string_view rendering_method) {
    const bool low = std::find(PLANE_PRESETS.begin(), PLANE_PRESETS.end(), preset) != PLANE_PRESETS.end();
    return low || rendering_method != GraphicsQuality::FORWARD_METHOD ? ReflectionShader::plane : ReflectionShader::screen;
}

bool LightReflections::wanted(double wetness, double lights) { return wetness > 0.05 && lights > 0.02; }

double LightReflections::dusk_level(double sun_elevation) { return NightAmbiance::dusk_light_share(sun_elevation); }

// A GGX highlight with Smith visibility and Schlick's Fresnel term, cut off by a window on the
// half vector's tilt. It returns 0 when the eye or the lamp is not above the surface; past that
// test v + l cannot be zero, so the normalize below is well defined.
double LightReflections::streak_ggx(glm::dvec3 n, glm::dvec3 v, glm::dvec3 l, double roughness) {
    const double nl = glm::dot(n, l);
    const double nv = glm::dot(n, v);
    if (nl <= 0.0 || nv <= 0.0) return 0.0;
    // The lower bound keeps a2 away from 0, where the peak of the distribution, 1 / (π × a2),
    // would grow without limit.
    const double r = std::clamp(roughness, STREAK_MIN_ROUGHNESS, 1.0);
    const double a2 = r * r * r * r;
    const glm::dvec3 half = glm::normalize(v + l);
    const double nh = std::max(glm::dot(n, half), 0.0);
    const double q = nh * nh * (a2 - 1.0) + 1.0;
    const double distribution = a2 / (std::numbers::pi * q * q);
    const double visibility =
        0.5 / (nl * std::sqrt(nv * nv * (1.0 - a2) + a2) + nv * std::sqrt(nl * nl * (1.0 - a2) + a2));
    const double fresnel = STREAK_F0 + (1.0 - STREAK_F0) * std::pow(1.0 - std::max(glm::dot(v, half), 0.0), 5.0);
    // Only half vectors tilted less than the streak's cover light it.
    const double tan_tilt = std::sqrt(std::max(1.0 - nh * nh, 0.0)) / std::max(nh, 0.0001);
    const double edge = std::tan(STREAK_COVER);
    // Full light up to a tilt tangent of about 0.109, then a smooth fall to 0 at 0.182, the
    // tangent of STREAK_COVER.
    const double window = 1.0 - engine::smoothstep(0.6 * edge, edge, tan_tilt);
    return distribution * visibility * fresnel * nl * window;
}

double LightReflections::streak_at(glm::dvec3 pos, glm::dvec3 n, glm::dvec3 eye, glm::dvec3 lamp, double roughness) {
    const glm::dvec3 to_lamp = lamp - pos;
    const double d2 = glm::dot(to_lamp, to_lamp);
    // The added 1 keeps the falloff finite close to the lamp; at 6 m the divisor is 37.
    return streak_ggx(n, glm::normalize(eye - pos), glm::normalize(to_lamp), roughness) / (d2 + 1.0);
}

// Bisection works because the lamp's elevation falls and the eye's rises as the point moves from
// the lamp's foot to the eye's. Fourteen halvings narrow 100 m to about 6 mm. With gap 0 it finds
// the mirror point: d = 40, h = 6 and e = 2 give 30, where both slopes are 0.2. A gap that is not
// reached in the span ends up at one of its ends.
double LightReflections::streak_abscissa(double d, double h, double e, double gap) {
    double lo = 0.0;
    double hi = d;
    double mid = 0.5 * (lo + hi);
    for (int i = 0; i < 14; ++i) {
        mid = 0.5 * (lo + hi);
        if (std::atan2(h, mid) - std::atan2(e, d - mid) > gap) lo = mid; else hi = mid;
    }
    return 0.5 * (lo + hi);
}

// The half vector tilts by half the difference between the two elevations, hence twice
// STREAK_COVER. The positive gap lies nearer the lamp, so the start comes before the end.
std::pair<double, double> LightReflections::streak_span(double d, double h, double e) {
    return {streak_abscissa(d, h, e, 2.0 * STREAK_COVER), streak_abscissa(d, h, e, -2.0 * STREAK_COVER)};
}

double LightReflections::streak_half_width(double d, double h, double e, double s) {
    const double to_lamp = std::sqrt(h * h + s * s);
    const double to_eye = std::sqrt(e * e + (d - s) * (d - s));
    const double mean = 0.5 * (std::atan2(h, s) + std::atan2(e, d - s));
    // A sideways step x tilts the half vector by about x × (1 / to_lamp + 1 / to_eye) over an
    // upright part of 2 × sin(mean); the edge is where that ratio reaches tan(STREAK_COVER),
    // widened by the margin. For d = 40, h = 6, e = 2 and s = 30 the half width is about 0.71 m.
    return STREAK_WIDTH_MARGIN * std::tan(STREAK_COVER) * 2.0 * std::sin(mean) / (1.0 / to_lamp + 1.0 / to_eye);
}

bool LightReflections::streak_covers(double d, double h, double e, double s, double x) {
    const auto [start, end] = streak_span(d, h, e);
    if (s < start || s > end) return false;
    // The 4 segments here, and the last index 3 below, follow from STREAK_ROWS = 5 and must change
    // with it. With a span of 10 to 30, s = 17 gives t = 1.4: row 1, from 15 to 20, at 0.4 of the
    // way.
    const double t = (s - start) / std::max(end - start, 1e-6) * 4.0;
    // At s = end, t is 4; the cap keeps that point in the last segment.
    const int row = std::min(static_cast<int>(t), 3);
    const double a = start + (end - start) * row / 4.0;
    const double b = start + (end - start) * (row + 1) / 4.0;
    // Widths are interpolated between rows, not computed at s, because the drawn quad has straight
    // sides from one row to the next.
    const double width = engine::lerp(streak_half_width(d, h, e, a), streak_half_width(d, h, e, b), t - row);
    return std::abs(x) <= width;
}

// Without a render server the handles stay invalid and the node stays hidden until _process shows
// it. The plane shader is a first choice that _ready may replace.
LightReflections::LightReflections() : engine::Node3D(std::string(NODE_NAME)) {
    set_visible(false);
    engine::render::RenderServer* server = rs();
    if (!server) return;
    mesh_ = server->mesh_create();
    server->mesh_add_surface(mesh_, streak_quad());
    multimesh_ = server->multimesh_create();
    server->multimesh_set_mesh(multimesh_, mesh_);
    server->multimesh_set_visible_instances(multimesh_, 0);
    shader_ = server->shader_create(LightReflectionShaders::plane());
    material_ = server->material_create_custom(shader_);
    instance_ = server->instance_create();
    server->instance_set_multimesh(instance_, multimesh_);
    server->instance_set_material_override(instance_, material_);
    server->instance_set_cast_shadows(instance_, engine::render::ShadowCasting::off);
    server->instance_set_visible(instance_, false);
}

LightReflections::~LightReflections() {
    engine::render::RenderServer* server = rs();
    if (!server) return;
    // The instance goes first, then the objects it refers to, so that nothing is freed while
    // another of these still uses it.
    server->free(instance_);
    server->free(material_);
    server->free(shader_);
    server->free(multimesh_);
    server->free(mesh_);
}

void LightReflections::_ready() {
    const SettingsManager* settings = SettingsManager::instance();
    const std::string preset = settings ? settings->graphics_quality : std::string(GraphicsQuality::DEFAULT);
    reach_ = reach_for(preset);
    shader_kind_ = shader_for(preset, GraphicsQuality::rendering_method());
    if (engine::render::RenderServer* server = rs()) {
        // The code is swapped inside the existing shader, so the material made from it in the
        // constructor keeps its handle.
        if (shader_kind_ == ReflectionShader::screen) server->shader_set_code(shader_, LightReflectionShaders::screen());
        server->material_set_param(material_, "max_distance", reach_.range);
    }
    set_process(true);
}

void LightReflections::_visibility_changed() {
    if (rs() && instance_.is_valid()) rs()->instance_set_visible(instance_, is_visible_in_tree());
}

void LightReflections::_process(double) {
    const WorldClock* clock = tree() ? tree()->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
    const bool want = clock && wanted(clock->wetness(), DayNightCycle::street_light_level());
    if (want != is_visible()) {
        set_visible(want);
        // Forgetting the last position makes the next shown frame rebuild the lamps even if the
        // camera has not moved.
        refreshed_at_.reset();
    }
    if (!want) return;
    if (engine::render::RenderServer* server = rs()) {
        // Without a known sun elevation, 30° stands for a sun well above the horizon.
        const double h = clock->sun_elevation().value_or(30.0);
        server->material_set_param(material_, "level", static_cast<float>(dusk_level(h)));
    }
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera) return;
    const glm::vec3 eye = camera->global_position();
    if (refreshed_at_ && glm::distance(eye, *refreshed_at_) < MOVE_STEP) return;
    refreshed_at_ = eye;
    refresh(eye);
}

double LightReflections::ground_under(glm::vec3 head) {
    const auto cell = [](float v) { return static_cast<int64_t>(std::round(static_cast<double>(v) * 4.0)); };
    // x fills the upper 32 bits and z the lower. The cast to 32 bits stops a negative z from
    // spreading its sign into x's half: z = -3 is cell -12 and stays in the low bits. Heads in one
    // cell share the first stored height.
    const uint64_t key = (static_cast<uint64_t>(cell(head.x)) << 32) ^ static_cast<uint32_t>(cell(head.z));
    if (const auto it = ground_.find(key); it != ground_.end()) return it->second;
    const glm::dvec2 xz(head.x, head.z);
    const double ground = SurfaceHeight::at(xz);
    // An answer before the place's surface is loaded is asked again later.
    if (SurfaceHeight::is_loaded(xz)) ground_.emplace(key, ground);
    return ground;
}

void LightReflections::refresh(glm::vec3 pos) {
    ++refreshes_;
    engine::render::RenderServer* server = rs();
    StreetLights::nearby_sources(pos, reach_.most, reach_.range, sources_);
    const std::vector<LightSource>& sources = sources_;
    if (!server) return;
    // The buffer only grows, with spare room so that a few more lamps need no new allocation: 60
    // lamps reserve 76. The loop below rewrites each instance it shows, so no old content has to
    // survive.
    if (capacity_ < sources.size()) {
        capacity_ = static_cast<uint32_t>(sources.size()) + INSTANCE_SPARE;
        server->multimesh_allocate(multimesh_, capacity_);
    }
    uint32_t n = 0;
    for (const LightSource& s : sources) {
        const double ground = ground_under(s.position);
        const auto height = static_cast<float>(s.position.y - ground);
        // Skipped lamps do not advance n, so the instances stay packed from 0 and the visible
        // count covers exactly those written.
        if (height < LOWEST_HEAD || height > HIGHEST_HEAD) continue;
        // The energy carries the night tuning's gain over the spot's own.
        const glm::vec3 color = s.color * (s.energy / StreetLights::LIGHT_ENERGY);
        glm::mat4 at(1.0F);
        at[3] = glm::vec4(s.position.x, static_cast<float>(ground), s.position.z, 1.0F);
        server->multimesh_instance_set_transform(multimesh_, n, at);
        // The shader reads the height from w and adds it to the foot's ground level, taken from
        // the transform, to find the lamp again.
        server->multimesh_instance_set_custom_data(multimesh_, n, glm::vec4(color, height));
        ++n;
    }
    server->multimesh_set_visible_instances(multimesh_, static_cast<int>(n));
    // The shader lays each streak towards the eye, far from its quad: the bounds are the camera's.
    server->instance_set_custom_aabb(instance_, engine::render::Aabb{pos - AABB_HALF, pos + AABB_HALF});
    drawn_ = static_cast<int>(n);
}

}  // namespace game
