/*
 * Runs a landmark's water mirror: the film and ripples on the slab, the mist, the jets, the
 * splashes under the player and the evening lights. The first entry into the tree builds it all in
 * set_up(): two JSON files give the outline and the nozzle points, and materials, particles, jets
 * and lights are made from them. After that each frame goes through step(), where hour and month
 * give a state, advance() turns it into levels_, and the effects read levels_. What could not be
 * built stays null or empty and is skipped. The jets live directly on the render server, not in a
 * child node, so they are shown, moved and freed by hand.
 */
#include "src/decor/miroir_eau.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/particles3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/landmark_parts.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/water_zones.h"

namespace game {
namespace {

using engine::io::Json;

constexpr const char* CLASS = "MiroirEau";
// The full and the cheap particle counts; make_mist() picks one at set-up and it does not change
// afterwards.
constexpr int MIST_AMOUNT = 220;
constexpr int MIST_AMOUNT_CHEAP = 64;
constexpr float MIST_LIFETIME = 7.0F;
constexpr float MIST_PRERUN_S = 5.0F;
constexpr double LED_HEIGHT = 0.6;  // m above the base
// Colour of the mist and the jets while the lights are off; step() blends from it toward the
// current LED colour.
constexpr glm::vec3 TINT{0.92F, 0.94F, 0.97F};

// A monotonic clock, so a change of the system time cannot make the LED colours jump.
double steady_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Turns [x, y] pairs into local (x, z): [12, 30] becomes (12, -30). Anything but an array gives an
// empty list. A malformed entry is dropped, which moves the later points down one index, and
// led_points() pairs the nozzles by index.
std::vector<glm::vec2> plan_points(const Json& list) {
    std::vector<glm::vec2> out;
    if (!list.is_array()) return out;
    for (const Json& p : list) {
        if (p.is_array() && p.size() >= 2 && p[0].is_number() && p[1].is_number()) {
            out.emplace_back(p[0].get<float>(), -p[1].get<float>());  // plan north is local −z
        }
    }
    return out;
}

double toward(double level, double target, double weight) { return level + (target - level) * weight; }

// The mist's soft disc: opaque white at the centre, clear at the edge.
engine::render::TextureData soft_disc() {
    constexpr int SIZE = 64;
    engine::render::TextureData t;
    t.width = t.height = SIZE;
    t.repeat = false;
    t.pixels.resize(static_cast<size_t>(SIZE * SIZE * 4));
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            // The half-pixel offset samples pixel centres, which keeps the disc symmetric. The
            // four middle pixels lie 0.022 from the centre and get alpha 249; the corners lie
            // beyond 1 and are clamped to 0.
            const double dx = (x + 0.5) / SIZE * 2.0 - 1.0;
            const double dy = (y + 0.5) / SIZE * 2.0 - 1.0;
            const double a = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            uint8_t* px = &t.pixels[static_cast<size_t>((y * SIZE + x) * 4)];
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<uint8_t>(std::lround(a * 255.0));
        }
    }
    return t;
}

// A standing quad of w × h m, centred.
engine::render::SurfaceArrays quad(float w, float h) {
    engine::render::SurfaceArrays a;
    a.positions = {{-w / 2, -h / 2, 0.0F}, {w / 2, -h / 2, 0.0F}, {w / 2, h / 2, 0.0F}, {-w / 2, h / 2, 0.0F}};
    a.normals.assign(4, glm::vec3(0.0F, 0.0F, 1.0F));
    a.uvs = {{0.0F, 1.0F}, {1.0F, 1.0F}, {1.0F, 0.0F}, {0.0F, 0.0F}};
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

}  // namespace

// Nothing is built here: set_up() needs the parent body and the tree, which exist only once the
// node has entered it.
MiroirEau::MiroirEau() : engine::Node3D(NODE_NAME) { set_process(true); }

MiroirEau::~MiroirEau() { free_jets(); }

// Any preset other than these three gets the full version. Cheap mode means fewer mist and splash
// particles, no ripple in the slab shader and no LED lights.
bool MiroirEau::is_cheap() {
    const std::string preset = FurnitureQuality::preset();
    return preset == "tres_bas" || preset == "mobile" || preset == "bas";
}

// Pairs nozzle i with nozzle i + h and takes the midpoint, so the points fall between two rows
// only if the list gives one row and then the other in the same order. Four indices are spread
// over the first half and truncated: 12 nozzles give h = 6 and i = 0, 1, 3, 5, paired with 6, 7,
// 9, 11. With an odd count the last nozzle is not used, and very short lists repeat an index.
std::vector<glm::vec2> MiroirEau::led_points(const std::vector<glm::vec2>& jets_local) {
    std::vector<glm::vec2> out;
    const int n = static_cast<int>(jets_local.size());
    if (n < 4) return out;
    const int h = n / 2;
    for (int k = 0; k < 4; ++k) {
        const int i = static_cast<int>(static_cast<double>(k) / 3.0 * (h - 1));
        out.push_back((jets_local[static_cast<size_t>(i)] + jets_local[static_cast<size_t>(i + h)]) * 0.5F);
    }
    return out;
}

MiroirEau::Levels MiroirEau::advance(const Levels& levels, const MiroirEauCycle::State& state, double delta, bool snap) {
    // The weight is clamped to 1 so that a long frame lands on the target instead of overshooting
    // it. For delta = 0.5 s it is 0.3: mist going from 0 toward 1 reaches 0.3, while the jets, at
    // double weight, reach 0.6.
    const double k = snap ? 1.0 : std::clamp(delta * FADE_RATE, 0.0, 1.0);
    Levels out;
    // Film and wetness are not smoothed here; they take the state's values as they are.
    out.film = state.film;
    out.wet = state.wet;
    out.mist = toward(levels.mist, state.mist, k);
    out.jets = toward(levels.jets, state.jets, std::min(1.0, 2.0 * k));
    out.lights = toward(levels.lights, state.lights ? 1.0 : 0.0, k);
    return out;
}

// Whole periods elapsed, modulo 3: 20000 ms is 2.5 periods and gives 2, 24000 ms gives 0 again.
// The modulo is taken on the double, so the cast to int only ever sees 0, 1 or 2, and negative
// times count as 0.
int MiroirEau::led_index(double ms) { return static_cast<int>(std::fmod(std::floor(std::max(ms, 0.0) / LED_PERIOD_MS), 3.0)); }

// With no usable outline no point is inside, which also keeps the splash off.
bool MiroirEau::contains_local(glm::vec2 p) const {
    if (outline_ring_.size() < 3) return false;
    return engine::geom::point_in_polygon(outline_ring_, glm::dvec2(p));
}

int MiroirEau::current_month() const {
    if (month_override > 0) return month_override;
    if (const engine::SceneTree* t = tree()) {
        if (const auto* c = t->first_in_group<WorldClock>(WorldClock::GROUP)) return c->date().month;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0, while the other two sources count January as 1.
    return local.tm_mon + 1;
}

const WorldClock* MiroirEau::clock() {
    const engine::SceneTree* t = tree();
    return t ? t->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
}

// A key that is absent or of the wrong type clears its override, so each viewpoint starts from the
// schedule and not from what the previous one forced.
void MiroirEau::apply_viewpoint(const engine::io::Json& vp) {
    force_phase = vp.contains("miroir") && vp["miroir"].is_string() ? vp["miroir"].get<std::string>() : std::string();
    month_override = vp.contains("mois") && vp["mois"].is_number() ? vp["mois"].get<int>() : 0;
    // The snap must come first: the mist test below reads the levels it has just set, and a still
    // picture cannot wait for the fades.
    step(0.0, true);
    if (mist_ && levels_.mist > 0.5) {
        engine::render::ParticlesSettings s = mist_->settings();
        // A freshly started emitter has hardly any mist yet, so it is restarted with 5 s of its 7
        // s lifetime run in advance. The settings go in before the restart so that it uses them.
        s.preprocess = MIST_PRERUN_S;
        mist_->set_settings(s);
        mist_->set_emitting(true);
        mist_->restart();
    }
}

void MiroirEau::_enter_tree() {
    engine::Node3D::_enter_tree();
    // A node that leaves the tree and comes back keeps its children, materials and jets; building
    // them again would duplicate them.
    if (!set_up_) set_up();
}

// The order matters. cheap_ is decided before anything that depends on it, the files are read
// before the mist, jets and LEDs that need their points, and the snapped step comes last so that
// everything just made starts at the current state rather than at its defaults.
void MiroirEau::set_up() {
    set_up_ = true;
    set_name(NODE_NAME);
    add_to_group(CaptureViewpointListener::GROUP);
    cheap_ = is_cheap();
    started_ms_ = steady_ms();
    read_files();
    dress_surfaces();
    make_mist();
    make_jets();
    make_splash();
    if (!cheap_) make_leds();
    find_water_body();
    step(0.0, true);
    engine::log::info(engine::format("MiroirEau : %d surfaces de dalle, %d buses, %zu jets, brume %s", slab_surfaces_, nozzle_surfaces_,
                                     jets_local_.size(), mist_ ? "oui" : "non"));
}

// A missing file leaves its list empty and the rest goes on. Without an outline there is no mist
// and no splash; without nozzle points there are no jets and no LED lights.
void MiroirEau::read_files() {
    const auto dir = engine::os::Folders::data_dir();
    if (const std::optional<Json> plan = engine::io::read_json(dir / PLAN_PATH, CLASS)) {
        outline_local_ = plan_points(plan->value("outline", Json::array()));
        outline_ring_.assign(outline_local_.begin(), outline_local_.end());
    }
    if (outline_local_.size() < 3) engine::log::warning(CLASS, engine::format("%s sans contour", PLAN_PATH));
    if (const std::optional<Json> marks = engine::io::read_json(dir / MARKS_PATH, CLASS)) {
        jets_local_ = plan_points(marks->value("jets", Json::array()));
    }
}

// Wetness and film act in turn. Full wetness multiplies the stone by 0.55 and takes the roughness
// from 0.85 to 0.35; a full film then covers 85 % of the colour with dark water and takes the
// roughness to 0.04. The ripple tilts the normal in x and z from world positions, so the waves run
// on across surfaces whatever their UVs, and it vanishes with the film. Without an albedo texture
// a plain stone colour is used.
engine::render::ShaderCode MiroirEau::slab_shader_code() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform sampler2D albedo_tex;
uniform int has_albedo;
uniform float film;
uniform float wet;
uniform float ripple;
uniform int cheap;
)";
    // Paving darkened by the wetness; the film turns it into a smooth, dark mirror whose
    // surface the ripple stirs.
    code.fragment = R"(
vec3 stone = vec3(0.62, 0.6, 0.57);
if (has_albedo != 0) stone = texture(albedo_tex, UV).rgb;
float w = clamp(wet, 0.0, 1.0);
float f = clamp(film, 0.0, 1.0);
vec3 paving = stone * mix(1.0, 0.55, w);
vec3 water = vec3(0.05, 0.07, 0.08);
vec3 n = NORMAL;
if (cheap == 0 && f > 0.0) {
    vec2 p = WORLD_POSITION.xz;
    float a = sin(p.x * 3.1 + TIME * 1.7) + sin(p.y * 2.7 - TIME * 1.3) + sin((p.x + p.y) * 5.3 + TIME * 2.9);
    float b = cos(p.x * 2.3 - TIME * 1.1) + cos(p.y * 3.7 + TIME * 2.1);
    n = normalize(n + vec3(a, 0.0, b) * 0.02 * ripple * f);
}
NORMAL = n;
ALBEDO = mix(paving, water, f * 0.85);
ROUGHNESS = mix(mix(0.85, 0.35, w), 0.04, f);
METALLIC = 0.0;
ALPHA = 1.0;
)";
    return code;
}

// VERTEX.y runs from -0.5 to 0.5, so h goes from 0 at the foot to 1 at the top and the foot stays
// on the ground while the top moves. The pulse stays between 0.3 and 1 and the jitter within 6 %,
// so the tallest jet is 1.5 × 1.06 = 1.59 m. Opacity at full level peaks at 0.55 at the foot and
// 0.15 at the top, and the level scales height and opacity together.
engine::render::ShaderCode MiroirEau::jet_shader_code() {
    engine::render::ShaderCode code;
    code.declarations = R"(
uniform float level;
uniform float max_height;
uniform vec3 tint;
)";
    // Each nozzle's jet pulses on its own beat (its index in the instance's custom x) and
    // flares out as it rises.
    code.vertex = R"(
float n = INSTANCE_CUSTOM.x;
float h = VERTEX.y + 0.5;
float pulse = 0.3 + 0.7 * abs(sin(0.45 * TIME + 0.7 * n));
float jitter = 1.0 + 0.06 * sin(23.0 * TIME + 3.1 * n);
VERTEX.xz *= 1.0 + 0.6 * h;
VERTEX.y = h * max_height * level * pulse * jitter;
)";
    code.fragment = R"(
ALBEDO = tint;
ALPHA = level * (0.55 - 0.4 * (UV.y)) * (0.7 + 0.3 * sin(31.0 * TIME + 40.0 * UV.y));
)";
    code.transparency = engine::render::Transparency::alpha_blend;
    code.cull = engine::render::CullMode::disabled;
    code.unshaded = true;
    return code;
}

void MiroirEau::make_jets() {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs || jets_local_.empty()) return;
    // An open cone of height 1 centred on its middle, six sides, no caps; v runs up.
    engine::render::SurfaceArrays cone;
    constexpr int SIDES = 6;
    // Seven columns for six sides: the last repeats the first position with u = 1, so the texture
    // coordinate does not run backwards across the closing side.
    for (int i = 0; i <= SIDES; ++i) {
        const float a = static_cast<float>(i) / SIDES * 6.2831853F;
        const glm::vec3 d(std::cos(a), 0.0F, std::sin(a));
        // The radius goes from 0.07 m at the foot to 0.015 m at the top; the shader's 1 + 0.6 h
        // widens the top to 0.024 m and leaves the foot as it is.
        cone.positions.push_back(d * 0.07F + glm::vec3(0.0F, -0.5F, 0.0F));
        cone.positions.push_back(d * 0.015F + glm::vec3(0.0F, 0.5F, 0.0F));
        cone.normals.push_back(d);
        cone.normals.push_back(d);
        cone.uvs.emplace_back(static_cast<float>(i) / SIDES, 0.0F);
        cone.uvs.emplace_back(static_cast<float>(i) / SIDES, 1.0F);
    }
    for (uint32_t i = 0; i < SIDES; ++i) {
        const uint32_t b = 2 * i;
        cone.indices.insert(cone.indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }
    jet_server_ = rs;
    jet_material_ = std::make_shared<engine::Material>(rs->shader_create(jet_shader_code()));
    jet_material_->set_param("level", 0.0F);
    jet_material_->set_param("max_height", static_cast<float>(JET_HEIGHT));
    jet_material_->set_param("tint", glm::vec3(0.92F, 0.95F, 1.0F));
    jet_mesh_ = rs->mesh_create();
    rs->mesh_add_surface(jet_mesh_, cone);
    jet_multimesh_ = rs->multimesh_create();
    rs->multimesh_set_mesh(jet_multimesh_, jet_mesh_);
    rs->multimesh_allocate(jet_multimesh_, static_cast<uint32_t>(jets_local_.size()));
    for (uint32_t i = 0; i < jets_local_.size(); ++i) {
        glm::mat4 t(1.0F);
        t[3] = glm::vec4(jets_local_[i].x, 0.0F, jets_local_[i].y, 1.0F);
        rs->multimesh_instance_set_transform(jet_multimesh_, i, t);
        // The shader reads this index as n, which puts neighbours 0.7 rad apart in the pulse so
        // that they do not rise together.
        rs->multimesh_instance_set_custom_data(jet_multimesh_, i, glm::vec4(static_cast<float>(i), 0.0F, 0.0F, 0.0F));
    }
    jets_instance_ = rs->instance_create();
    rs->instance_set_multimesh(jets_instance_, jet_multimesh_);
    rs->instance_set_material_override(jets_instance_, jet_material_->id());
    rs->instance_set_cast_shadows(jets_instance_, engine::render::ShadowCasting::off);
    // The vertex shader lifts the jets well above the mesh's own height of -0.5 to 0.5, so the box
    // is given by hand. Its 2 m of height covers the 1.59 m peak, and the nozzles have to lie
    // within 50 m of the node on x and z.
    rs->instance_set_custom_aabb(jets_instance_, engine::render::Aabb{glm::vec3(-50.0F, 0.0F, -50.0F),
                                                                      glm::vec3(100.0F, static_cast<float>(JET_HEIGHT) + 0.5F, 100.0F)});
    rs->instance_set_transform(jets_instance_, global_transform().to_mat4());
    // Matches jets_visible_ = false; step() calls the server only when that flag changes, so the
    // two must agree from the start.
    rs->instance_set_visible(jets_instance_, false);
}

// The stored server is compared with the current one first, because a pointer to a server that is
// gone or replaced must not be used. The instance goes before the multimesh it draws, and the
// multimesh before its mesh. Clearing jet_server_ makes a second call do nothing.
void MiroirEau::free_jets() {
    if (!jet_server_ || jet_server_ != engine::World3D::current().render) return;
    jet_server_->free(jets_instance_);
    jet_server_->free(jet_multimesh_);
    jet_server_->free(jet_mesh_);
    jet_server_ = nullptr;
}

// Leaving the tree does not hide an instance held by the server. Resetting the flag along with it
// lets step() show the jets again after a return.
void MiroirEau::_exit_tree() {
    if (jet_server_ && jets_instance_.is_valid()) jet_server_->instance_set_visible(jets_instance_, false);
    jets_visible_ = false;
    engine::Node3D::_exit_tree();
}

// The instance does not follow the node by itself, so each move is passed on. The guard covers
// moves that happen before make_jets() or when there are no jets.
void MiroirEau::_global_transform_changed() {
    engine::Node3D::_global_transform_changed();
    if (jet_server_ && jets_instance_.is_valid()) jet_server_->instance_set_transform(jets_instance_, global_transform().to_mat4());
}

// Finds the surfaces by name in the parent body's meshes. All slab surfaces share one material and
// all nozzles another, so step() changes a value once for all of them. If several slab surfaces
// have a texture, the last one found is used for all.
void MiroirEau::dress_surfaces() {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    engine::Node* body = parent();
    if (!rs || !body) return;
    slab_ = std::make_shared<engine::Material>(rs->shader_create(slab_shader_code()));
    slab_->set_param("cheap", cheap_ ? 1 : 0);
    slab_->set_param("has_albedo", 0);
    LandmarkParts::each_mesh(*body, [&](engine::MeshInstance3D& mi) {
        const std::shared_ptr<engine::Mesh>& mesh = mi.mesh();
        if (!mesh) return;
        for (int s = 0; s < mesh->surface_count(); ++s) {
            const std::string& name = mesh->surface_name(s);
            const engine::render::StandardMaterial* standard = rs->material_get_standard(mesh->surface_material(s));
            if (name == "miroir_dalle") {
                if (standard && standard->albedo_texture.is_valid()) {
                    slab_->set_param("albedo_tex", standard->albedo_texture);
                    slab_->set_param("has_albedo", 1);
                }
                mi.set_surface_override_material(s, slab_);
                ++slab_surfaces_;
            } else if (name == "miroir_buse") {
                // The first nozzle's look is copied for all of them, with its emission at zero
                // until the lights come up. The settings are kept because step() changes the
                // emission in them and sends the whole set again.
                if (!nozzle_) {
                    nozzle_settings_ = standard ? *standard : engine::render::StandardMaterial{};
                    nozzle_settings_.emission = glm::vec3(0.0F);
                    nozzle_settings_.emission_energy = 4.0F;
                    nozzle_ = std::make_shared<engine::Material>(nozzle_settings_);
                }
                mi.set_surface_override_material(s, nozzle_);
                ++nozzle_surfaces_;
            }
        }
    });
}

void MiroirEau::make_mist() {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs || outline_local_.size() < 3) return;
    glm::vec2 lo = outline_local_.front();
    glm::vec2 hi = lo;
    for (const glm::vec2& p : outline_local_) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const glm::vec2 mid = (lo + hi) * 0.5F;
    engine::render::ParticlesSettings s;
    s.amount = static_cast<uint32_t>(cheap_ ? MIST_AMOUNT_CHEAP : MIST_AMOUNT);
    s.lifetime = MIST_LIFETIME;
    s.one_shot = false;
    s.explosiveness = 0.0F;
    s.direction = glm::vec3(0.3F, 1.0F, 0.1F);
    s.spread = 35.0F;
    s.velocity_min = 0.1F;
    s.velocity_max = 0.35F;
    s.gravity = glm::vec3(0.25F, -0.03F, 0.1F);
    s.damping_min = 0.05F;
    s.damping_max = 0.1F;
    s.scale_min = 1.0F;
    s.scale_max = 1.8F;
    s.scale_start = 0.4F;
    s.scale_end = 1.3F;
    // 70 % of half the diagonal of the outline's bounding box: a box of 80 × 60 m has a diagonal
    // of 100 m and gives a radius of 35 m.
    s.emission_radius = 0.5F * glm::length(hi - lo) * 0.7F;
    s.flat = true;
    s.seed = 383110658ULL;
    s.fade_out = true;
    s.color = glm::vec4(1.0F, 1.0F, 1.0F, 0.32F);

    engine::render::StandardMaterial m;
    m.albedo_texture = rs->texture_create(soft_disc());
    m.albedo_color = glm::vec4(TINT, 0.8F);
    m.use_vertex_color = true;
    m.unshaded = true;
    m.cull = engine::render::CullMode::disabled;
    m.transparency = engine::render::Transparency::alpha_blend;
    // Kept so that step() can change the colour alone and compare it with the last one sent.
    mist_settings_ = m;
    mist_material_ = std::make_shared<engine::Material>(m);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(quad(3.4F, 2.0F), mist_material_->id());
    mist_ = emplace_child<engine::Particles3D>("Brume", s, std::move(mesh));
    mist_->set_position(glm::vec3(mid.x, 0.3F, mid.y));
    mist_->set_cast_shadows(engine::render::ShadowCasting::off);
    // The box is relative to the emitter, which sits at mid; subtracting mid brings it back to 50
    // m either side of this node.
    mist_->set_visibility_box(engine::render::Aabb{glm::vec3(-50.0F - mid.x, -1.0F, -50.0F - mid.y), glm::vec3(100.0F, 6.0F, 100.0F)});
    mist_->set_emitting(false);
}

void MiroirEau::make_splash() {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) return;
    engine::render::ParticlesSettings s;
    s.amount = cheap_ ? 12U : 24U;
    s.lifetime = 0.5F;
    s.one_shot = false;
    s.explosiveness = 0.0F;
    s.emission_radius = 0.15F;
    s.direction = glm::vec3(0.0F, 1.0F, 0.0F);
    s.spread = 40.0F;
    s.velocity_min = 1.0F;
    s.velocity_max = 2.2F;
    s.gravity = glm::vec3(0.0F, -9.8F, 0.0F);
    s.scale_min = 0.6F;
    s.scale_max = 1.0F;
    engine::render::StandardMaterial m;
    m.albedo_color = glm::vec4(0.85F, 0.9F, 0.95F, 0.6F);
    m.unshaded = true;
    m.cull = engine::render::CullMode::disabled;
    m.transparency = engine::render::Transparency::alpha_blend;
    splash_material_ = std::make_shared<engine::Material>(m);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(quad(0.05F, 0.05F), splash_material_->id());
    splash_ = emplace_child<engine::Particles3D>("Eclaboussures", s, std::move(mesh));
    splash_->set_as_top_level(true);  // it follows the player, not the slab
    splash_->set_cast_shadows(engine::render::ShadowCasting::off);
    splash_->set_emitting(false);
}

// The player's position is taken into the node's frame, so the height and outline tests hold
// wherever the slab stands and however it is turned. Only horizontal speed counts: a velocity of
// (0.9, -5, 1.2) gives 1.5 m/s and splashes, while a straight fall gives 0.
void MiroirEau::update_splash() {
    if (!splash_) return;
    bool on = false;
    const PlayerCharacter* player = nullptr;
    if (levels_.film > SPLASH_FILM && tree()) player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    if (player) {
        const glm::vec3 world = glm::vec3(player->world_origin());
        const glm::vec3 local = global_transform().inverse().xform(world);
        const glm::dvec3 v = player->world_velocity();
        const double speed = std::sqrt(v.x * v.x + v.z * v.z);
        on = speed > SPLASH_SPEED && std::abs(local.y) <= SPLASH_HEIGHT && contains_local({local.x, local.z});
        // Moved only while splashing, so when it stops the emitter stays at the last splash.
        if (on) splash_->set_global_position(world + glm::vec3(0.0F, 0.05F, 0.0F));
    }
    if (on != splash_->emitting()) splash_->set_emitting(on);
}

void MiroirEau::make_leds() {
    for (size_t k = 0; const glm::vec2& p : led_points(jets_local_)) {
        engine::render::LightSettings s;
        // Each light keeps its own colour, 0, 1, 2, 0 for the four; step() changes only their
        // energy and visibility, while mist, jets and nozzles cycle through the colours.
        s.color = LED_COLORS[k % 3];
        s.energy = 0.0F;
        s.range = 14.0F;
        s.shadows = false;
        s.visible = false;
        auto* light = emplace_child<engine::Light3D>(engine::format("LED%zu", k), engine::render::LightType::omni, s);
        light->set_position(glm::vec3(p.x, static_cast<float>(LED_HEIGHT), p.y));
        leds_.push_back(light);
        ++k;
    }
}

// Looked up once, at set-up. water_ is set only along with a valid index, so drive_water_body()
// never passes -1 to the service.
void MiroirEau::find_water_body() {
    WaterZones* zones = tree() ? WaterZones::find(*tree()) : nullptr;
    body_index_ = zones ? zones->map().body_index(BODY_ID) : -1;
    water_ = engine::ObjectRef<WaterZones>(body_index_ >= 0 ? zones : nullptr);
}

// The body's surface is the film on the slab; it counts as dry once the film is almost gone.
void MiroirEau::drive_water_body() {
    if (body_index_ < 0 || !water_) return;
    const double level = global_position().y + FILM_DEPTH;
    const bool dry = levels_.film < DRY_FILM;
    // Sends only changes. body_level_ starts as NaN, which equals nothing, so the first call gets
    // through whatever the level.
    if (level == body_level_ && dry == body_dry_) return;
    body_level_ = level;
    body_dry_ = dry;
    water_->set_body_surface(body_index_, level, dry);
}

void MiroirEau::_process(double delta) { step(delta, false); }

// The order is state, then levels, then effects, since update_splash() and drive_water_body() read
// levels_ too. Without a clock it is noon at normal speed. A delta of 0 with snap applies the
// state at once, as set_up() and apply_viewpoint() need.
void MiroirEau::step(double delta, bool snap) {
    const WorldClock* c = clock();
    const double hour = c ? c->current_time() : 12.0;
    const double speed = c ? c->time_speed() : 1.0;
    const int month = current_month();
    state_ = force_phase.empty() ? MiroirEauCycle::state_at(hour, month, MiroirEauCycle::show_minutes(speed, MIN_SHOW_REAL_S))
                                 : MiroirEauCycle::forced_state(force_phase, hour, month);
    levels_ = advance(levels_, state_, delta, snap);

    if (slab_) {
        slab_->set_param("film", static_cast<float>(levels_.film));
        slab_->set_param("wet", static_cast<float>(levels_.wet));
        // A slight ripple of 0.06 remains when the jets are off; at full jets it is 0.96.
        slab_->set_param("ripple", static_cast<float>(0.06 + 0.9 * levels_.jets));
    }
    if (mist_) {
        // From 0 toward 1 the mist level passes 0.5 after about 1.2 s, and only then does the
        // emitter start.
        const bool on = levels_.mist > 0.5;
        if (on != mist_->emitting()) mist_->set_emitting(on);
    }
    if (jet_server_ && jets_instance_.is_valid()) {
        // The fades approach 0 without reaching it, so a small threshold is what ends the jets.
        // The tree test matters because apply_viewpoint() is public and can step a node that is
        // outside the tree.
        const bool on = levels_.jets > 0.02 && is_inside_tree();
        if (on != jets_visible_) {
            jets_visible_ = on;
            jet_server_->instance_set_visible(jets_instance_, on);
        }
        if (on) jet_material_->set_param("level", static_cast<float>(levels_.jets));
    }
    // The colour follows real time since set-up, not delta or the game hour, and switches without
    // a blend every 8 s.
    const glm::vec3 led = LED_COLORS[static_cast<size_t>(led_index(steady_ms() - started_ms_))];
    // The LED colour is brightened by 15 % and capped at 1: (0.5, 0.25, 1.0) becomes (0.575,
    // 0.2875, 1.0). The lights level sets how much of it replaces TINT.
    const glm::vec3 tint = glm::mix(TINT, glm::min(led * 1.15F, glm::vec3(1.0F)), static_cast<float>(levels_.lights));
    if (jet_material_) jet_material_->set_param("tint", tint);
    if (mist_material_) {
        const float alpha = levels_.lights < 0.5 ? 0.8F : 0.55F;
        // The material is rewritten only when the colour has changed, which spares an update on
        // each frame of steady light.
        if (mist_settings_.albedo_color != glm::vec4(tint, alpha)) {
            mist_settings_.albedo_color = glm::vec4(tint, alpha);
            mist_material_->set(mist_settings_);
        }
    }
    if (nozzle_) {
        const glm::vec3 glow = led * static_cast<float>(levels_.lights);
        if (glow != nozzle_settings_.emission) {
            nozzle_settings_.emission = glow;
            nozzle_->set(nozzle_settings_);
        }
    }
    update_splash();
    drive_water_body();
    for (engine::Light3D* light : leds_) {
        // Same cut-off as for the jets: below it the light is switched off rather than left on at
        // a tiny energy. At full level the energy is 1.5.
        const bool on = levels_.lights > 0.02;
        const float energy = on ? static_cast<float>(1.5 * levels_.lights) : 0.0F;
        if (light->settings().visible != on || light->settings().energy != energy) {
            engine::render::LightSettings s = light->settings();
            s.visible = on;
            s.energy = energy;
            light->set_settings(s);
        }
    }
}

}  // namespace game
