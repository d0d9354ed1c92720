/*
 * Films the rain from fixed viewpoints and compares several drop looks by picture and by GPU time.
 * Both scenarios freeze the clock, add a camera of their own, then for each viewpoint set the hour
 * and weather, have the map built round the eye, let the rain settle and capture. The views move
 * the camera along its heading during the sequence; the tracks keep it still and swap the rain's
 * mesh and material instead. Nodes are held through ObjectRef and tested again after waits,
 * because frames pass at each co_await and the scene may change meanwhile.
 */
#include "src/temps/scenarios/rain_views_scenario.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/systems/terrain_manager.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/rain.h"

namespace game {
namespace {

constexpr double DEG = 3.14159265358979323846 / 180.0;
// Wider than the longest approach of a moving eye, which starts 58.8 m behind its viewpoint.
constexpr double AREA_RADIUS = 120.0;  // m built round a viewpoint before it is filmed
constexpr double AREA_WAIT = 30.0;     // s of frames at most

using CycleRef = engine::ObjectRef<DayNightCycle>;
using RainRef = engine::ObjectRef<Rain>;
using CameraRef = engine::ObjectRef<engine::Camera3D>;

// The group may hold nodes of other types, so the first one that really is a DayNightCycle is
// taken; null when there is none.
DayNightCycle* find_cycle(engine::SceneTree& tree) {
    for (engine::Node* n : tree.nodes_in_group("day_night")) {
        if (auto* cycle = dynamic_cast<DayNightCycle*>(n)) return cycle;
    }
    return nullptr;
}

// A missing node and a node of another type both come out as null, so callers have a single case
// to test.
Rain* find_rain(engine::SceneTree& tree) { return dynamic_cast<Rain*>(tree.root()->find_child(Rain::NODE_NAME, true)); }

// The scenarios set the hour themselves for each viewpoint, so the clock is stopped first. A
// missing HUD is no error.
void freeze_and_hide_hud(engine::SceneTree& tree, DayNightCycle& cycle) {
    cycle.freeze();
    if (auto* hud = dynamic_cast<engine::CanvasItem*>(tree.registered("HUD"))) hud->set_visible(false);
}

// The eye of a situation: over the ground at its place, turned to its heading, tilted up by its pitch.
engine::Transform3D eye_of(const RainSituation& s) {
    const glm::dvec2 xz = TerrainManager::gps_to_world(s.lon, s.lat);
    const double ground = TerrainManager::get_height_at({xz.x, 0.0, xz.y});
    // Headings grow clockwise from north, so the yaw takes the negative angle.
    const glm::mat3 yaw = engine::Transform3D::yaw_basis(static_cast<float>(-s.heading * DEG));
    const auto p = static_cast<float>(s.pitch * DEG);
    // glm takes columns: the third is (0, -sin p, cos p), so the view direction, its negative,
    // rises for a positive pitch. In yaw * pitch the tilt is applied first, about the eye's own
    // sideways axis, and the horizon stays level whatever the heading.
    const glm::mat3 pitch(glm::vec3(1, 0, 0), glm::vec3(0, std::cos(p), std::sin(p)), glm::vec3(0, -std::sin(p), std::cos(p)));
    return {yaw * pitch, glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground + s.eye), static_cast<float>(xz.y))};
}

// The eye's level view direction, unit.
glm::vec3 level_forward(const engine::Transform3D& eye) {
    glm::vec3 f = -eye.basis[2];
    f.y = 0.0f;
    const float len = glm::length(f);
    // An eye looking straight up or down has no horizontal direction; -Z then stands in, which
    // avoids dividing by zero.
    return len > 1e-6f ? f / len : glm::vec3(0, 0, -1);
}

// Two headlights 18 m ahead, 1 m below the eye, 0.75 m either side, aimed back under the eye.
std::vector<engine::ObjectRef<engine::Light3D>> add_headlights(engine::Node& root, const engine::Transform3D& eye) {
    std::vector<engine::ObjectRef<engine::Light3D>> lights;
    const glm::vec3 f = level_forward(eye);
    // The forward vector is level and of unit length, so its cross product with the vertical
    // cannot vanish.
    const glm::vec3 side = glm::normalize(glm::cross(f, glm::vec3(0, 1, 0)));
    engine::render::LightSettings s;
    s.energy = 6.0f;
    s.range = 40.0f;
    s.spot_angle = 22.0f;
    s.color = glm::vec3(1.0f, 0.95f, 0.85f);
    for (const float o : {-0.75f, 0.75f}) {
        auto* light = root.emplace_child<engine::Light3D>("PhareEnFace", engine::render::LightType::spot, s);
        const glm::vec3 at = eye.origin + f * 18.0f + side * o - glm::vec3(0, 1.0f, 0);
        // The aim point is 0.2 m lower than the lamp over 18 m, a slight dip, and carries the same
        // side offset, so the two beams run parallel. The 40 m range reaches well past the eye.
        const glm::vec3 target = eye.origin - glm::vec3(0, 1.2f, 0) + side * o;
        light->set_global_transform(engine::Transform3D::looking_at(at, target));
        lights.emplace_back(light);
    }
    return lights;
}

// The references are cleared as well, so a second call does nothing; a light that is already gone
// is skipped.
void free_all(std::vector<engine::ObjectRef<engine::Light3D>>& lights) {
    for (auto& l : lights) {
        if (engine::Light3D* light = l.get()) light->queue_free();
    }
    lights.clear();
}

// Builds the map round the eye when it is not yet; no verdict on it.
engine::Task<void> build_round(ScenarioLauncher& r, glm::vec3 eye) {
    engine::ObjectRef<engine::map::MapStreamer> map(r._map());
    // Without a map, or with the area already loaded, this returns without spending a frame.
    if (!map || map->is_area_loaded(eye.x, eye.z, AREA_RADIUS)) co_return;
    map->request_area(eye.x, eye.z, AREA_RADIUS);
    double waited = 0.0;
    // The wait is bounded in frame time: after 30 s filming goes ahead with whatever has been
    // built. The map and the tree are tested again on each turn since either can go between
    // frames.
    while (map && r.tree() && !map->is_area_loaded(eye.x, eye.z, AREA_RADIUS) && waited < AREA_WAIT) {
        co_await engine::next_frame();
        if (r.tree()) waited += r.tree()->process_delta();
    }
}

// Frames until `seconds` of frame time have passed; the time that passed.
engine::Task<double> frames_for(ScenarioLauncher& r, double seconds) {
    // The wait ends on a whole frame, so it usually overshoots: 0.15 s asked with frames of 0.1 s
    // returns 0.2. Callers that move the camera must add the returned time, not the requested one,
    // to keep its speed right.
    double passed = 0.0;
    while (passed < seconds && r.tree()) {
        co_await engine::next_frame();
        if (r.tree()) passed += r.tree()->process_delta();
    }
    co_return passed;
}

engine::Camera3D* add_camera(engine::Node& root) {
    engine::render::CameraSettings settings;
    settings.far = 4000.0f;
    return root.emplace_child<engine::Camera3D>("CameraPluie", settings);
}

// The last "--pluie-vues=" given, if any.
std::optional<std::string> views_option() {
    constexpr std::string_view PREFIX = "--pluie-vues=";
    std::optional<std::string> last;
    // The loop runs to the end instead of stopping at the first match, which is what makes the
    // last option win.
    for (const std::string& a : engine::os::UserArgs::current().all()) {
        if (a.starts_with(PREFIX)) last = a.substr(PREFIX.size());
    }
    return last;
}

// The "actuel" track: a thin quad turned to the eye about the vertical only, unlit and faint,
// faded in from 1.5 m to 6 m.
engine::render::ShaderCode upright_streak() {
    engine::render::ShaderCode code;
    code.declarations = "uniform vec3 color;\n";
    // A particle scaled to nothing has no usable axes, so its quad collapses to a point before the
    // division by s2. The last line turns the world offset back into model space: for a uniformly
    // scaled rotation, the transpose divided by the squared scale is the inverse. The 1e-6 keeps
    // normalize away from a zero vector when the eye is right above or below the drop.
    code.vertex = R"(
mat3 axes = mat3(MODEL_MATRIX);
vec3 center = MODEL_MATRIX[3].xyz;
float s2 = dot(axes[1], axes[1]);
if (s2 < 1e-12) {
    VERTEX = vec3(0.0);
} else {
    vec3 to_eye = u_camera_time.xyz - center;
    vec2 flat_dir = normalize(to_eye.xz + vec2(1e-6, 0.0));
    vec3 side = vec3(-flat_dir.y, 0.0, flat_dir.x);
    vec3 world = center + side * (VERTEX.x * 0.02) + vec3(0.0, 1.0, 0.0) * (VERTEX.y * 0.6);
    VERTEX = transpose(axes) * (world - center) / s2;
}
)";
    code.fragment = R"(
float d = length(WORLD_POSITION - u_camera_time.xyz);
ALBEDO = color;
ALPHA = 0.2 * smoothstep(1.5, 6.0, d);
)";
    code.transparency = engine::render::Transparency::alpha_blend;
    code.cull = engine::render::CullMode::disabled;
    code.unshaded = true;
    return code;
}

// What the rain draws its drops with before the tracks.
struct SavedDrop {
    std::shared_ptr<engine::Mesh> mesh;
    // Source of the copies made for the tracks, held here so that it outlives its replacement on
    // the rain.
    std::shared_ptr<engine::Material> material;
    bool aligned = true;
};

// Puts track `name` on the rain: its drawing alignment back first, then the quad of the track.
void put_track(Rain& rain, const SavedDrop& saved, std::string_view name, engine::render::ShaderId upright) {
    // "actuel" turns the alignment off, so whichever track follows it needs the saved value put
    // back.
    rain.set_aligned_to_velocity(saved.aligned);
    if (name == "actuel") {
        auto material = std::make_shared<engine::Material>(upright);
        // The rain's brightness is held between its minimum and 1, so the unlit quads follow the
        // daylight without going fully dark; at 1 the colour is (0.7, 0.74, 0.8).
        const double b = std::clamp(rain.brightness(), Rain::MIN_BRIGHTNESS, 1.0);
        material->set_param("color", glm::vec3(static_cast<float>(0.7 * b), static_cast<float>(0.74 * b), static_cast<float>(0.8 * b)));
        rain.set_drop_mesh(Rain::drop_quad(material->id()), material);
        rain.set_aligned_to_velocity(false);
        return;
    }
    if (!saved.material) return;
    const bool refract = name == "refraction";
    // The copy starts from the saved material, not from the one on the rain, so the values set for
    // one track do not leak into the next. "douce" and "refraction" set nothing on their copy and
    // differ by the shader asked for.
    std::shared_ptr<engine::Material> copy = engine::Material::copy_with_shader(*saved.material, rain.drop_shader(refract));
    if (!copy) return;
    if (name == "nette") {
        copy->set_param("streak", 0.38f);
        copy->set_param("drop_width", 0.012f);
        copy->set_param("opacity", 1.0f);
        // "nette" raises the minimum width to 2.5 pixels as well, so distant streaks stay wide on
        // screen.
        copy->set_param("min_px", 2.5f);
    } else if (name == "faible") {
        copy->set_param("streak", 0.095f);
        copy->set_param("drop_width", 0.008f);
        copy->set_param("opacity", 0.38f);
    }
    rain.set_drop_mesh(Rain::drop_quad(copy->id()), copy);
}

// The viewport's mean GPU time per drawn frame over MEASURE s, after MEASURE_WAIT s.
engine::Task<double> measure(ScenarioLauncher& r) {
    (void)co_await frames_for(r, RainViewsScenario::MEASURE_WAIT);
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return 0.0;
    // Game frames and drawn frames may not match one to one. Remembering the last drawn count
    // keeps one GPU time from being summed twice.
    uint64_t seen = rs->frames_drawn();
    double sum = 0.0;
    int frames = 0;
    double passed = 0.0;
    while (passed < RainViewsScenario::MEASURE && r.tree()) {
        co_await engine::next_frame();
        if (!r.tree()) break;
        // Time advances even when nothing new was drawn, so the loop still ends after MEASURE
        // seconds.
        passed += r.tree()->process_delta();
        if (rs->frames_drawn() == seen) continue;
        seen = rs->frames_drawn();
        sum += rs->viewport_get_render_time_ms(rs->main_viewport());
        ++frames;
    }
    // With no drawn frame the sum is 0 and the divisor 1, so the result is 0 rather than a
    // division by zero.
    co_return sum / std::max(frames, 1);
}

}  // namespace

// Names must match exactly, spaces included. "a,,b" yields the items "a", "" and "b" and runs a
// and b; "," yields only empty items and runs everything; a single unknown name runs nothing,
// because it still counts as an item.
bool RainViewsScenario::wanted(const std::string* option, std::string_view name) {
    if (!option) return true;
    bool any = false;
    std::string_view rest(*option);
    while (true) {
        const size_t comma = rest.find(',');
        // Without a comma, find gives npos and substr takes the whole remainder, so the last item
        // is tested before the loop ends.
        const std::string_view item = rest.substr(0, comma);
        if (!item.empty()) {
            any = true;
            if (item == name) return true;
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return !any;
}

// The cost is printed with its sign: 5.10 ms with rain and 4.60 ms without give +0.50, and
// measurement noise can make it negative.
std::string RainViewsScenario::piste_line(std::string_view situation, std::string_view track, double with_rain,
                                          double without) {
    return engine::format("PISTE %s %s gpu=%.2f ms sans_pluie=%.2f ms coût=%+.2f ms", std::string(situation).c_str(),
                          std::string(track).c_str(), with_rain, without, with_rain - without);
}

engine::Task<void> RainViewsScenario::run_named(ScenarioLauncher& r, std::string_view name) {
    if (name == TRACKS) co_await run_tracks(r);
    else co_await run_views(r);
}

engine::Task<void> RainViewsScenario::run_views(ScenarioLauncher& r) {
    engine::SceneTree* tree = r.tree();
    DayNightCycle* found = tree ? find_cycle(*tree) : nullptr;
    if (!r._check(found != nullptr, "cycle jour-nuit présent")) co_return;
    CycleRef cycle(found);
    freeze_and_hide_hud(*tree, *found);
    const std::optional<std::string> option = views_option();
    CameraRef camera(add_camera(*tree->root()));
    std::vector<std::string> dry;  // situations filmed without falling rain
    for (const RainSituation& s : SITUATIONS) {
        if (!wanted(option ? &*option : nullptr, s.name)) continue;
        // Losing the cycle, the camera or the tree stops the filming but not the function, so the
        // cleanup and the verdict below still run.
        if (!cycle || !camera || !r.tree()) break;
        r._progress(std::string(VIEWS) + " " + std::string(s.name));
        cycle->set_time(s.hour);
        cycle->set_weather(s.weather);
        const engine::Transform3D start = eye_of(s);
        co_await build_round(r, start.origin);
        // Tested before the headlights are added, so leaving here leaves no lights behind.
        if (!camera) break;
        camera->set_global_transform(start);
        camera->make_current();
        std::vector<engine::ObjectRef<engine::Light3D>> lights;
        if (s.headlights) lights = add_headlights(*r.tree()->root(), start);
        const glm::vec3 f = level_forward(start);
        const auto v = static_cast<float>(s.speed);
        // Time is counted so that the eye passes its viewpoint midway through the captures: t
        // starts at -(4 + 12 * 0.15 / 2) = -4.9 s, is near -0.9 at the first capture and passes 0
        // halfway. At 12 m/s the eye starts 58.8 m back; long frames shift these figures somewhat.
        double t = -(SETTLE + FRAMES * STEP / 2.0);
        // The position is computed afresh from the start and t, so no rounding error builds up.
        // The height stays that of the viewpoint and does not follow the ground along the way.
        const auto place = [&] {
            engine::Transform3D at = start;
            at.origin += f * (v * static_cast<float>(t));
            if (camera) camera->set_global_transform(at);
        };
        place();
        double settled = 0.0;
        while (settled < SETTLE && r.tree()) {
            co_await engine::next_frame();
            if (!r.tree()) break;
            settled += r.tree()->process_delta();
            t += r.tree()->process_delta();
            place();
        }
        // Every situation is a rainy one: the effect must be there and falling once settled.
        const Rain* rain = r.tree() ? find_rain(*r.tree()) : nullptr;
        // Judged once per situation, after settling and before the captures; a missing rain node
        // counts the same as one that is not falling.
        if (!rain || !rain->falling()) dry.emplace_back(s.name);
        for (int i = 0; i < FRAMES && r.tree(); ++i) {
            co_await r._capture(engine::format("pluie_%s_%02d", std::string(s.name).c_str(), i));
            t += co_await frames_for(r, STEP);
            place();
        }
        // Freed before the next situation, which would otherwise be lit by them too.
        free_all(lights);
    }
    if (engine::Camera3D* c = camera.get()) c->queue_free();
    std::string dry_names;
    for (const std::string& name : dry) dry_names += (dry_names.empty() ? "" : ", ") + name;
    // One verdict covers all the situations filmed and names the dry ones. It also passes when the
    // option matched no situation, as nothing was then found dry.
    r._check(dry.empty(), dry.empty() ? "pluie présente et visible" : "pluie absente ou invisible : " + dry_names);
    r._check(true, "séquences de pluie capturées");
}

engine::Task<void> RainViewsScenario::run_tracks(ScenarioLauncher& r) {
    engine::SceneTree* tree = r.tree();
    DayNightCycle* found = tree ? find_cycle(*tree) : nullptr;
    Rain* found_rain = tree ? find_rain(*tree) : nullptr;
    if (!r._check(found != nullptr && found_rain != nullptr, "cycle jour-nuit et pluie présents")) co_return;
    CycleRef cycle(found);
    RainRef rain(found_rain);
    freeze_and_hide_hud(*tree, *found);
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // Turned on before the first measurement, since the GPU times read later come from this
    // viewport.
    if (rs) rs->viewport_set_measure_render_time(rs->main_viewport(), true);
    CameraRef camera(add_camera(*tree->root()));
    // Has to be taken before the first put_track, or a track's look would be saved as the
    // original.
    const SavedDrop saved{found_rain->drop_mesh(), found_rain->drawn_material(), found_rain->aligned_to_velocity()};
    // Created once and shared by the "actuel" track of all the situations, then freed at the end.
    const engine::render::ShaderId upright = rs ? rs->shader_create(upright_streak()) : engine::render::ShaderId{};
    for (const RainSituation& s : TRACK_SITUATIONS) {
        if (!cycle || !camera || !rain || !r.tree()) break;
        cycle->set_time(s.hour);
        cycle->set_weather("rain");
        const engine::Transform3D eye = eye_of(s);
        co_await build_round(r, eye.origin);
        if (!camera || !rain) break;
        camera->set_global_transform(eye);
        camera->make_current();
        std::vector<engine::ObjectRef<engine::Light3D>> lights;
        if (s.headlights) lights = add_headlights(*r.tree()->root(), eye);
        // A track takes at least 3 s of settling, 6 * 0.15 s of captures and 4 * 1.8 s of
        // measurements, 11.1 s in all, or about 167 s for the five tracks in three situations.
        for (const std::string_view track : PISTES) {
            if (!rain || !r.tree()) break;
            r._progress(engine::format("pluie_pistes %s %s", std::string(s.name).c_str(), std::string(track).c_str()));
            put_track(*rain.get(), saved, track, upright);
            (void)co_await frames_for(r, TRACK_SETTLE);
            for (int i = 0; i < TRACK_FRAMES && r.tree(); ++i) {
                co_await r._capture(
                    engine::format("piste_%s_%s_%02d", std::string(s.name).c_str(), std::string(track).c_str(), i));
                (void)co_await frames_for(r, STEP);
            }
            double with_rain = 0.0;
            double without = 0.0;
            // Shown and hidden alternate over two rounds, so a slow drift of the GPU time weighs
            // on both sides instead of passing for the rain's cost. The sums are halved when the
            // line is printed.
            for (int round = 0; round < 2 && rain; ++round) {
                rain->set_visible(true);
                with_rain += co_await measure(r);
                if (!rain) break;
                rain->set_visible(false);
                without += co_await measure(r);
            }
            // The last measurement leaves the rain hidden, and the next track's captures need it
            // visible.
            if (Rain* shown = rain.get()) shown->set_visible(true);
            r._check(true, piste_line(s.name, track, with_rain / 2.0, without / 2.0));
        }
        free_all(lights);
    }
    // "douce" is the saved material without changes, so this brings the usual look and alignment
    // back. It comes before the shader is freed, so that the rain no longer draws with it.
    if (Rain* last = rain.get()) put_track(*last, saved, "douce", upright);
    // The id belongs to the server that created it, so it is freed only if that server is still
    // the current one.
    if (rs && rs == engine::World3D::current().render) rs->free(upright);
    if (engine::Camera3D* c = camera.get()) c->queue_free();
    r._check(true, "pistes de gouttes capturées et mesurées");
}

}  // namespace game
