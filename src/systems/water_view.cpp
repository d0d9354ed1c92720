/*
 * Turns the camera's height relative to the water it stands in into fog, bed culling and a screen
 * line, and drives the swimmer's wake. _enter_tree applies the quality preset and, unless the
 * legacy flag is given, builds the line, wake and warm-up splash as children. Each _process then
 * looks up the body at the camera, stores its level in camera_level_ and derives the other states
 * from it. Order matters there: update_line reads the camera_level_ and underwater_ set earlier in
 * the same frame. The decisions themselves are static functions of their arguments; the other
 * methods carry the results to the scene and the render server.
 */
#include "src/systems/water_view.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/particles3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/contracts/player_character.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_surface.h"
#include "src/systems/water_zones.h"

namespace game {
namespace {

// Stands for "no water at the camera"; is_under and bed_visible test for a finite level before
// they compare.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double LINE_REACH_SLACK = 0.05;  // m beyond the near plane's half diagonal
constexpr double LINE_SCALE = 2.4;         // the quad's size over the near plane's half extents
// Above 1, so that the near plane does not clip the quad away.
constexpr double LINE_DISTANCE = 1.5;      // the quad's distance over the near distance
constexpr double WARM_DROP = 100.0;        // m below the camera the line cuts while only warming
// Smallest change in rain worth another write to the shader global.
constexpr double RAIN_STEP = 0.01;

// Can be null, so callers check it before use.
engine::render::RenderServer* rs() { return engine::World3D::current().render; }

// Matches the order of the two-entry UNDER_VISIBILITY and UNDER_TINT arrays; a new kind needs an
// entry in both and a case here.
size_t index_of(WaterKind kind) { return kind == WaterKind::LOIRE ? 0 : 1; }

double number_at(const engine::io::Json& j, size_t i) {
    return j.is_array() && j.size() > i && j[i].is_number() ? j[i].get<double>() : 0.0;
}

// Below the level the camera sees the murky tint; a thin light line marks the surface.
engine::render::ShaderCode line_code() {
    // A fragment is judged by its world height, so the cut stays level when the camera rolls. With
    // murk 0.88, a point 1 cm below the level gets alpha 0.88 and one 1 cm above gets 0; within 4
    // mm of the level the light edge fades in, with alpha up to at least 0.8.
    engine::render::ShaderCode code;
    code.declarations = "uniform float level; uniform vec3 tint; uniform float murk;\n";
    code.fragment =
        "float below = WORLD_POSITION.y < level ? 1.0 : 0.0;\n"
        "float edge = 1.0 - smoothstep(0.0, 0.004, abs(WORLD_POSITION.y - level));\n"
        "ALBEDO = mix(tint, vec3(0.85, 0.9, 0.95), edge);\n"
        "ALPHA = max(below * murk, edge * 0.8);\n";
    code.transparency = engine::render::Transparency::alpha_blend;
    code.cull = engine::render::CullMode::disabled;
    code.unshaded = true;
    // The quad has to cover the whole picture, even geometry that stands nearer than it does.
    code.no_depth_test = true;
    return code;
}

// Faces +z, which is backward for a camera, so a quad given the camera's own axes faces the
// viewer.
engine::render::SurfaceArrays unit_quad() {
    engine::render::SurfaceArrays a;
    a.positions = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    a.normals.assign(4, glm::vec3(0.0f, 0.0f, 1.0f));
    a.uvs = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

// A square of side `side` lying flat, seen from above.
engine::render::SurfaceArrays flat_quad(float side) {
    engine::render::SurfaceArrays a;
    const float h = side * 0.5f;
    a.positions = {{-h, 0.0f, h}, {h, 0.0f, h}, {h, 0.0f, -h}, {-h, 0.0f, -h}};
    a.normals.assign(4, glm::vec3(0.0f, 1.0f, 0.0f));
    a.uvs = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

// The wake's spot: opaque white at the centre, clear at the edge.
engine::render::TextureData radial_spot() {
    constexpr int SIZE = 32;
    engine::render::TextureData t;
    t.width = t.height = SIZE;
    // Without repetition, filtering at the border cannot wrap round to the opposite side.
    t.repeat = false;
    t.pixels.resize(static_cast<size_t>(SIZE * SIZE * 4));
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            // Samples texel centres, mapped to -1..1. For x = y = 16 both offsets are 0.03125, the
            // distance is about 0.044 and alpha comes to 244; at the corners the distance exceeds
            // 1 and the clamp gives 0.
            const double dx = (x + 0.5) / SIZE * 2.0 - 1.0, dy = (y + 0.5) / SIZE * 2.0 - 1.0;
            const double alpha = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            uint8_t* px = &t.pixels[static_cast<size_t>((y * SIZE + x) * 4)];
            // White even where alpha is 0, so that filtering between texels brings in no dark
            // fringe.
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<uint8_t>(std::lround(alpha * 255.0));
        }
    }
    return t;
}

// Runs continuously rather than as one shot, because update_wake starts and stops it through
// set_emitting. The colour is plain white here; the sandy tint comes from the material in
// build_wake.
engine::render::ParticlesSettings wake_settings() {
    engine::render::ParticlesSettings s;
    s.amount = WaterView::WAKE_AMOUNT;
    s.lifetime = 2.2f;
    s.one_shot = false;
    s.explosiveness = 0.0f;
    s.emission_radius = 0.35f;
    s.flat = true;
    s.spread = 180.0f;
    s.velocity_min = 0.1f;
    s.velocity_max = 0.35f;
    s.gravity = glm::vec3(0.0f);
    s.damping_min = 0.2f;
    s.damping_max = 0.4f;
    s.scale_min = 0.5f;
    s.scale_max = 1.0f;
    s.scale_start = 0.4f;
    s.scale_end = 1.6f;
    s.color = glm::vec4(1.0f, 1.0f, 1.0f, 0.55f);
    s.fade_out = true;
    return s;
}

}  // namespace

WaterView::WaterView() : Node3D(std::string(NODE_NAME)) {}

WaterView* WaterView::instance(const engine::SceneTree& tree) { return tree.first_in_group<WaterView>(GROUP); }

bool WaterView::water_line_visible() const { return line_ && line_->is_visible(); }

// Missing or malformed metadata gives zeros, and so does a zero width or height in its own
// component instead of a division by zero. With cell_m 2 and size [500, 250], the last two numbers
// are 1/1000 and 1/500. The reference offset is subtracted in double before narrowing to float,
// which keeps the precision that large map coordinates would lose.
glm::vec4 WaterView::shore_rect(const engine::io::Json* metadata, glm::dvec2 reference_tile) {
    if (!metadata || !metadata->is_object()) return glm::vec4(0.0f);
    const double cell = metadata->contains("cell_m") && (*metadata)["cell_m"].is_number() ? (*metadata)["cell_m"].get<double>() : 0.0;
    const engine::io::Json& origin = metadata->contains("origin_m") ? (*metadata)["origin_m"] : engine::io::empty_object();
    const engine::io::Json& size = metadata->contains("size") ? (*metadata)["size"] : engine::io::empty_object();
    const double width = number_at(size, 0) * cell, height = number_at(size, 1) * cell;
    const double tile = engine::map::TILE_SIZE;
    return {static_cast<float>(number_at(origin, 0) - reference_tile.x * tile),
            static_cast<float>(number_at(origin, 1) - reference_tile.y * tile), width > 0.0 ? static_cast<float>(1.0 / width) : 0.0f,
            height > 0.0 ? static_cast<float>(1.0 / height) : 0.0f};
}

// Being under water, warming up and the legacy look each force the beds on. Otherwise a level of
// 10 shows them to a camera below 12, and a NaN level hides them.
bool WaterView::bed_visible(bool under, double camera_height, double level, bool warming, bool legacy) {
    if (under || warming || legacy) return true;
    return std::isfinite(level) && camera_height < level + BED_REACH;
}

// The level is compared exactly: a river at any other level, another kind of body and a null body
// are all AUTRE.
WaterKind WaterView::kind_of(const WaterBody* body) {
    return body && body->kind == "river" && body->level == WaterMap::LOIRE_LEVEL ? WaterKind::LOIRE : WaterKind::AUTRE;
}

engine::render::FogSettings WaterView::underwater_fog(WaterKind kind, double night) {
    const double n = std::clamp(night, 0.0, 1.0);
    // Falls linearly from 1 by day to NIGHT_TINT at full night; night 0.5 gives 1 - 0.88 * 0.5 =
    // 0.56.
    const auto factor = static_cast<float>(1.0 + (NIGHT_TINT - 1.0) * n);
    engine::render::FogSettings fog;
    fog.enabled = true;
    fog.begin = 0.0f;
    fog.end = static_cast<float>(UNDER_VISIBILITY[index_of(kind)]);
    fog.curve = 0.6f;
    fog.light_color = UNDER_TINT[index_of(kind)] * factor;
    fog.light_energy = 1.0f;
    fog.density = 1.0f;
    fog.sky_affect = 1.0f;
    fog.sun_scatter = 0.0f;
    return fog;
}

// The margin keeps an eye right at the surface counted as above: with a level of 10, a camera at
// 9.99 is not under and one at 9.97 is. A NaN level gives false.
bool WaterView::is_under(double camera_height, double level) {
    return std::isfinite(level) && camera_height < level - UNDER_MARGIN;
}

// Decides whether the surface can cross the picture and sizes a quad that fills it. With near
// 0.05, fov 75 and aspect 1.78, d is 0.075, h about 0.0576 and reach about 0.168, so the line
// shows within some 17 cm of the level. Under water it shows at any depth.
WaterLinePlacement WaterView::place_line(const WaterLineInput& in) {
    WaterLinePlacement out;
    if (!in.has_body && !in.warming) return out;
    const double d = LINE_DISTANCE * in.near;
    const double h = std::tan(in.fov * 0.5 * std::numbers::pi / 180.0) * d;
    // Half the diagonal of the view at distance d: a rolled or pitched camera can bring a corner
    // this far above or below its centre.
    const double reach = h * std::sqrt(in.aspect * in.aspect + 1.0) + LINE_REACH_SLACK;
    // has_body comes first because the level is NaN without a body.
    const bool near_surface = in.has_body && (in.underwater || std::abs(in.camera_height - in.level) <= reach);
    out.shown = near_surface || in.warming;
    if (!out.shown) return out;
    out.distance = d;
    // The unit quad reaches 0.5 each way, so 2.4 times the half extents covers 1.2 times the view
    // and leaves no bare border.
    out.size = LINE_SCALE * glm::dvec2(h * in.aspect, h);
    // When only warming, the cut lies 100 m below the camera, so every fragment has alpha 0: the
    // material is drawn but nothing shows.
    out.level = near_surface ? in.level : in.camera_height - WARM_DROP;
    out.tint = UNDER_TINT[index_of(in.kind)];
    // Lighter under water, where the fog already tints the view; while straddling, the quad alone
    // has to hide what lies below the surface.
    out.murk = in.underwater ? UNDER_MURK : STRADDLE_MURK;
    return out;
}

// The flag is recorded even without a tree or a cycle, because update_line and underwater() read
// it. _process calls this only when the state flips.
void WaterView::set_underwater(bool on, const WaterBody* body) {
    underwater_ = on;
    if (!tree()) return;
    WorldClock* cycle = tree()->first_in_group<WorldClock>(WorldClock::GROUP);
    if (!cycle) return;
    if (!on) {
        cycle->set_underwater_fog(nullptr);
        return;
    }
    // Stays at 0, the full daytime tint, when the global is missing or is not a float.
    double night = 0.0;
    if (const engine::render::RenderServer* server = rs()) {
        if (const engine::render::ShaderValue* v = server->global_shader_parameter_get("night")) {
            if (const float* f = std::get_if<float>(v)) night = *f;
        }
    }
    const engine::render::FogSettings fog = underwater_fog(kind_of(body), night);
    cycle->set_underwater_fog(&fog);
}

// Handles stay invalid when the legacy flag or a missing server kept them from being made, hence
// the checks. The materials go before the texture that the wake's material samples.
WaterView::~WaterView() {
    engine::render::RenderServer* server = rs();
    if (!server) return;
    for (const engine::render::MaterialId m : {line_material_, wake_material_, splash_material_}) {
        if (m.is_valid()) server->free(m);
    }
    if (wake_spot_.is_valid()) server->free(wake_spot_);
}

void WaterView::_enter_tree() {
    Node3D::_enter_tree();
    add_to_group(GROUP);
    // Until the graphics quality service applies its presets to the water, the view does it
    // once for the run's preset (this also puts the previous look in place with "--eau-avant").
    if (!applied_) {
        applied_ = true;
        const SettingsManager* settings = SettingsManager::instance();
        WaterSurface::apply(settings ? settings->graphics_quality : std::string("moyen"));
    }
    // active_ stays false here, so _process returns at once and wake() and warm_splash() stay
    // null.
    if (engine::os::UserArgs::current().has_flag(WaterSurface::LEGACY_ARG)) return;
    // A node that leaves the tree and enters it again must not build its children a second time.
    if (active_) return;
    active_ = true;
    set_process_priority(PRIORITY);
    set_process(true);
    // Without the file shore_ stays empty and shore_rect sends zeros to the shaders.
    if (const auto path = engine::os::Folders::data_path(SHORE_FILE); path && std::filesystem::exists(*path)) {
        shore_ = engine::io::read_json(*path, "WaterView");
    }
    build_line();
    build_wake();
}

// Made hidden, since update_line has yet to give it a place and a level. Without a render server
// the node still exists, only with an invalid material.
void WaterView::build_line() {
    engine::render::RenderServer* server = rs();
    if (server && !line_material_.is_valid()) line_material_ = server->material_create_custom(server->shader_create(line_code()));
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(unit_quad(), line_material_);
    line_ = emplace_child<engine::MeshInstance3D>("LigneEau", mesh);
    line_->set_cast_shadows(engine::render::ShadowCasting::off);
    line_->set_visible(false);
}

void WaterView::build_wake() {
    engine::render::RenderServer* server = rs();
    if (server && !wake_material_.is_valid()) {
        wake_spot_ = server->texture_create(radial_spot());
        engine::render::StandardMaterial m;
        m.albedo_color = glm::vec4(0.78f, 0.76f, 0.7f, 1.0f);
        m.albedo_texture = wake_spot_;
        m.unshaded = true;
        // The particles' own colour and fade reach the picture through the vertex colour.
        m.use_vertex_color = true;
        m.transparency = engine::render::Transparency::alpha_blend;
        wake_material_ = server->material_create(m);
        engine::render::StandardMaterial splash;
        // Alpha 0 lets the splash be drawn during warm-up without being seen.
        splash.albedo_color = glm::vec4(0.92f, 0.95f, 1.0f, 0.0f);
        splash.unshaded = true;
        splash.cull = engine::render::CullMode::disabled;
        splash.transparency = engine::render::Transparency::alpha_blend;
        splash_material_ = server->material_create(splash);
    }
    auto wake_mesh = std::make_shared<engine::Mesh>();
    wake_mesh->add_surface(flat_quad(0.7f), wake_material_);
    wake_ = emplace_child<engine::Particles3D>("SillageNage", wake_settings(), std::move(wake_mesh));
    wake_->set_cast_shadows(engine::render::ShadowCasting::off);
    wake_->set_emitting(false);
    auto splash_mesh = std::make_shared<engine::Mesh>();
    engine::render::SurfaceArrays dot = unit_quad();
    // Shrinks the quad to 1 mm a side; being drawn is all that it is for.
    for (glm::vec3& p : dot.positions) p *= 0.001f;
    splash_mesh->add_surface(dot, splash_material_);
    splash_ = emplace_child<engine::MeshInstance3D>("PrechauffageEclaboussure", std::move(splash_mesh));
    splash_->set_cast_shadows(engine::render::ShadowCasting::off);
}

// Writes a global only when its value has moved. Nothing is remembered while there is no server,
// so the first call that has one sends both.
void WaterView::update_globals() {
    engine::render::RenderServer* server = rs();
    if (!server) return;
    const glm::dvec2 reference = TerrainManager::reference_position();
    // The raster's origin is relative to the reference tile, so the rectangle must be sent again
    // whenever that tile changes.
    if (!seen_reference_ || *seen_reference_ != reference) {
        seen_reference_ = reference;
        server->global_shader_parameter_set("water_shore_rect", shore_rect(shore_ ? &*shore_ : nullptr, reference));
    }
    const WorldClock* cycle = tree()->first_in_group<WorldClock>(WorldClock::GROUP);
    const double rain = cycle ? std::clamp(cycle->weather_rain(), 0.0, 1.0) : 0.0;
    // last_rain_ starts at -1, so even a dry first frame is sent. After 0.30 a value of 0.305 is
    // held back and 0.32 goes out.
    if (std::abs(rain - last_rain_) > RAIN_STEP) {
        last_rain_ = rain;
        server->global_shader_parameter_set("water_rain", static_cast<float>(rain));
    }
}

void WaterView::_process(double /*delta*/) {
    if (!active_ || !tree()) return;
    update_globals();
    engine::Camera3D* camera = engine::Camera3D::current();
    // Only frames with a camera count, as nothing is drawn in front of one otherwise. From 3 the
    // counter goes to 2, 1, 0: two frames warm the materials and the third ends the warm-up.
    if (warm_frames_ > 0 && camera) --warm_frames_;
    if (camera) update_warm_up(*camera);
    if (!camera) return;
    const bool warming = warm_frames_ > 0;
    const glm::vec3 eye = camera->global_position();
    const WaterZones* zones = WaterZones::find(*tree());
    const WaterBody* body = zones && zones->map().initialized() ? zones->map().body_at(glm::dvec3(eye)) : nullptr;
    camera_level_ = body ? body->level : NaN;
    const bool under = is_under(eye.y, camera_level_);
    // Must run before update_line, which takes underwater_ from here.
    if (under != underwater_) set_underwater(under, body);
    beds_visible_ = bed_visible(under, eye.y, camera_level_, warming, WaterSurface::legacy());
    // Set every frame, so a camera that has just become current gets the right mask too.
    camera->set_cull_mask_value(BED_LAYER, beds_visible_);
    update_line(*camera, body, warming);
    update_wake();
}

// The splash's visibility doubles as the "still warming" flag: once it is hidden, later frames
// return at once.
void WaterView::update_warm_up(const engine::Camera3D& camera) {
    if (!splash_ || !splash_->is_visible()) return;
    if (warm_frames_ <= 0) {
        splash_->set_visible(false);
        return;
    }
    // The splash faces the camera a few near distances ahead; the wake restarts 2 m ahead, so
    // that both materials are drawn once before they are needed.
    const engine::Transform3D& view = camera.global_transform();
    // The camera looks along its negative z axis.
    const glm::vec3 forward = -glm::normalize(view.basis[2]);
    engine::Transform3D t = view;
    t.origin = view.origin + forward * static_cast<float>(SPLASH_WARM_AHEAD * camera.settings().near);
    splash_->set_global_transform(t);
    if (wake_) {
        wake_->set_global_position(view.origin + forward * static_cast<float>(WAKE_WARM_AHEAD));
        wake_->restart();
    }
}

// Stays out of the way while warming, as it would otherwise switch off the emission that
// update_warm_up has just restarted.
void WaterView::update_wake() {
    if (!wake_ || warm_frames_ > 0) return;
    const auto* player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    const SettingsManager* settings = SettingsManager::instance();
    const bool swimming = player && player->state_name() == "Swimming" &&
                          WaterSurface::wake_enabled(settings ? settings->graphics_quality : std::string_view("moyen"));
    if (!swimming) {
        if (wake_->emitting()) wake_->set_emitting(false);
        return;
    }
    const glm::dvec3 at = player->world_origin();
    const glm::dvec3 v = player->world_velocity();
    const WaterZones* zones = WaterZones::find(*tree());
    // Falls back to the player's own height when there is no loaded water map.
    const double level = zones && zones->map().initialized() ? zones->map().water_level_at(at) : at.y;
    wake_->set_global_position(glm::vec3(glm::dvec3(at.x, level + WAKE_RISE, at.z)));
    // Horizontal speed only, so bobbing up and down leaves no wake: a velocity of (0.3, 2, 0.2)
    // counts as 0.36 and stays below 0.4.
    const bool fast = std::hypot(v.x, v.z) > WAKE_MIN_SPEED;
    if (fast != wake_->emitting()) wake_->set_emitting(fast);
}

void WaterView::update_line(const engine::Camera3D& camera, const WaterBody* body, bool warming) {
    if (!line_) return;
    const engine::render::CameraSettings& cs = camera.settings();
    WaterLineInput in;
    in.has_body = body != nullptr;
    in.underwater = underwater_;
    in.warming = warming;
    in.camera_height = camera.global_position().y;
    in.level = camera_level_;
    in.near = cs.near;
    in.fov = cs.fov;
    if (const engine::render::RenderServer* server = rs()) {
        const glm::ivec2 size = server->viewport_get_size(server->main_viewport());
        // A viewport without area, as for a minimised window, keeps the default aspect instead of
        // dividing by zero.
        if (size.x > 0 && size.y > 0) in.aspect = static_cast<double>(size.x) / size.y;
    }
    in.kind = kind_of(body);
    const WaterLinePlacement p = place_line(in);
    line_->set_visible(p.shown);
    if (!p.shown) return;
    const engine::Transform3D& view = camera.global_transform();
    const glm::vec3 forward = -glm::normalize(view.basis[2]);
    engine::Transform3D t;
    // Normalising drops any scale on the camera, so the quad's size in metres comes from
    // place_line alone.
    t.basis = glm::mat3(glm::normalize(view.basis[0]) * static_cast<float>(p.size.x),
                        glm::normalize(view.basis[1]) * static_cast<float>(p.size.y), glm::normalize(view.basis[2]));
    t.origin = view.origin + forward * static_cast<float>(p.distance);
    line_->set_global_transform(t);
    if (engine::render::RenderServer* server = rs(); server && line_->instance_id_in_renderer().is_valid()) {
        const engine::render::InstanceId id = line_->instance_id_in_renderer();
        // Set on the instance, which leaves the shared material unchanged.
        server->instance_set_shader_parameter(id, "level", static_cast<float>(p.level));
        server->instance_set_shader_parameter(id, "tint", p.tint);
        server->instance_set_shader_parameter(id, "murk", static_cast<float>(p.murk));
    }
}

}  // namespace game
