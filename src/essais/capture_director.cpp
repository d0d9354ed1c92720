/*
 * Runs the captures as a chain of coroutines. _enter_tree reads the options and defers _run, which
 * waits for the start-up, freezes the clock and sends each viewpoint to _capture_viewpoint,
 * directly or through _capture_shower_end. A shot brings the tiles first, then places the one
 * camera shared by all viewpoints, waits and saves. The written and failed counts gather along the
 * way, and finish turns them into the exit code.
 */
#include "src/essais/capture_director.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/map/map_streamer.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/affiche_rendu.h"
#include "src/essais/capture_furniture_view.h"
#include "src/essais/capture_near.h"
#include "src/essais/contracts/capture_contracts.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/test_monitor.h"
#include "src/scenes/world/startup_settled.h"
#include "src/scenes/world/world_extras.h"
#include "src/socle/captures_folder.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"
#include "src/systems/world_idle.h"

using engine::io::Json;

namespace game {

namespace {

// The record's number under `key`, `fallback` when it has none.
double number(const Json& vp, const char* key, double fallback) {
    // A field of the wrong type counts as missing: an hour written as the string "12" gives the
    // fallback, and get does not run on a value that is not a number.
    const auto it = vp.find(key);
    return it != vp.end() && it->is_number() ? it->get<double>() : fallback;
}

bool truth(const Json& vp, const char* key) {
    const auto it = vp.find(key);
    return it != vp.end() && it->is_boolean() && it->get<bool>();
}

std::string text(const Json& vp, const char* key) {
    const auto it = vp.find(key);
    return it != vp.end() && it->is_string() ? it->get<std::string>() : std::string();
}

engine::render::RenderServer* drawing_renderer() {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    return rs && rs->is_gl() ? rs : nullptr;
}

// The basis of Euler angles applied yaw first, then pitch, then roll.
glm::mat3 euler_basis(glm::vec3 e) {
    // With yaw 90, camera_rotation gives e.y = -π/2, and this product turns the forward axis (0,
    // 0, -1) into (1, 0, 0), which is east.
    const glm::mat4 r = glm::rotate(glm::mat4(1.0f), e.y, {0, 1, 0}) * glm::rotate(glm::mat4(1.0f), e.x, {1, 0, 0}) *
                        glm::rotate(glm::mat4(1.0f), e.z, {0, 0, 1});
    return glm::mat3(r);
}

}  // namespace

CaptureDirector::CaptureDirector() : Node(NODE_NAME) { register_as(NODE_NAME); }

void CaptureDirector::_enter_tree() {
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    const auto selection = parse_capture_args(args);
    // Without a capture option the node stays in the tree but starts nothing. An empty list is a
    // request for the whole table, so the test is on the optional and not on the list.
    if (!selection) return;
    asked_ids_ = *selection;
    menu_page_ = parse_capture_menu(args);
    live_seconds_ = live_seconds(args);
    hide_hud_ = args.has_flag("--capture-sans-hud");
    // Cleared first, so that entering the tree again does not add the same twins twice.
    twins_.clear();
    if (args.has_flag("--capture-sans-contact")) twins_.push_back({"ContactShadows", "_sans_contact"});
    if (args.has_flag("--capture-sans-enseignes")) twins_.push_back({"PublicSigns", "_sans_enseignes"});
    set_process_mode(engine::ProcessMode::always);
    TestMonitor::start(*tree(), "captures");
    tree()->call_deferred(this, [this] {
        start(_run(select_viewpoints(asked_ids_, engine::os::Folders::data_dir() / PHOTOS_DIR)));
    });
}

WorldClock* CaptureDirector::cycle() const { return tree()->first_in_group<WorldClock>(WorldClock::GROUP); }

engine::Task<void> CaptureDirector::_run(std::vector<Json> viewpoints) {
    (void)engine::io::make_dirs(CapturesFolder::path(), "CaptureDirector");
    co_await engine::seconds(STARTUP_DELAY, {.during_pause = true});
    co_await engine::until([] { return StartupProfile::mark_ms("jouable") >= 0; });
    if (engine::map::MapStreamer* map = MapNode::of(*tree()).get()) map->build_all_now();
    co_await world_extras_built(*tree());
    // No shot while the start-up still works on the workers or finishes tiles.
    TestMonitor::progress(*tree(), "attente de la fin du démarrage");
    co_await StartupSettled::wait(*tree());
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    if (const auto posters = AfficheRendu::parse_args(args)) {
        // The poster renderer takes the run over and ends it.
        auto* renderer = emplace_child<AfficheRendu>();
        renderer->director = engine::ObjectRef<CaptureDirector>(this);
        co_await renderer->run(*posters);
        co_return;
    }
    (void)ensure_camera();
    // Frozen so that the hour set for a shot does not run on while tiles load and the picture
    // settles.
    if (WorldClock* c = cycle()) c->freeze();

    std::vector<std::string> times = parse_capture_times(args);
    // One empty entry makes the loop over times run once, at the viewpoint's own hour, and
    // shot_name then adds no time to the file name.
    if (times.empty()) times.emplace_back();
    // Read once before the loop, since the shots change the clock: a record without its own hour
    // or weather gets the launch values and not those of the viewpoint before it.
    const double start_hour = cycle() ? cycle()->current_time() : 0.0;
    const std::string start_weather = cycle() ? cycle()->weather() : std::string();
    const std::vector<double> shower = parse_capture_averse(args);

    for (const Json& vp : viewpoints) {
        const std::string id = text(vp, "id");
        const double own_hour = number(vp, "hour", start_hour);
        // With shower minutes asked, the viewpoint gets only that series: --capture-times, its own
        // weather and its wetness flag are not used. Without a clock the normal path runs.
        if (!shower.empty() && cycle()) {
            co_await _capture_shower_end(vp, shower, own_hour);
            continue;
        }
        if (WorldClock* c = cycle()) {
            const std::string weather = viewpoint_weather(vp, start_weather);
            if (weather != c->weather()) c->set_weather(weather);
        }
        // Wetness is read after the weather is set and put back after the last shot of this
        // viewpoint, so a wet view does not leave the ground wet for the next one.
        const double kept_wetness = cycle() ? cycle()->wetness() : 0.0;
        const bool wet = wet_view(vp);
        if (wet && cycle()) cycle()->set_wetness(1.0);
        for (const std::string& t : times) {
            if (WorldClock* c = cycle()) c->set_time(t.empty() ? own_hour : WorldClock::parse_time(t));
            co_await _capture_viewpoint(vp, shot_name(id, t, menu_page_));
        }
        if (wet && cycle()) cycle()->set_wetness(kept_wetness);
    }
    finish(unknown_ids(asked_ids_, viewpoints));
}

void CaptureDirector::finish(const std::vector<std::string>& unknown) {
    if (!unknown.empty()) {
        engine::log::warning("CaptureDirector", "point(s) de vue inconnu(s) : " + engine::join(unknown, ", "));
    }
    if (!failed_files_.empty()) {
        engine::log::warning("CaptureDirector", "capture(s) non écrite(s) : " + engine::join(failed_files_, ", "));
    }
    // A run that shot nothing it was asked for, or could write none of its shots, has failed.
    const bool matched_none = !asked_ids_.empty() && unknown.size() == asked_ids_.size();
    // One written shot is enough to keep this false: 3 written and 2 failed ends with 0, while 0
    // written and 2 failed ends with EXIT_FAILED. Shots skipped for want of a drawing renderer
    // count as neither.
    const bool nothing_written = written_ == 0 && failed_ > 0;
    if (matched_none) engine::log::warning("CaptureDirector", "aucun point de vue ne correspond à la demande");
    tree()->quit(matched_none || nothing_written ? EXIT_FAILED : 0);
}

// The record and the minutes are taken by value, so the coroutine frame holds its own copies and
// they stay valid across each co_await.
engine::Task<void> CaptureDirector::_capture_shower_end(Json vp, std::vector<double> minutes, double hour) {
    const std::string id = text(vp, "id");
    if (WorldClock* c = cycle()) {
        c->set_time(hour);
        // The shower is put in force first and then told to clear, so minute 0 is the moment the
        // clearing begins.
        c->set_weather("shower");
        c->set_weather_target("clear", 0.0);
    }
    double done = 0.0;
    for (const double m : minutes) {
        WorldClock* c = cycle();
        if (!c) co_return;
        // The minutes count from the start of the clearing, while the clock is moved by steps: for
        // 5 and 15 it gets 300 s, then 900 - 300 = 600 s. An entry at or below the time already
        // reached gives a step of 0, as the step is not allowed to be negative.
        c->fast_forward(std::max(m * 60.0 - done, 0.0));
        done = std::max(done, m * 60.0);
        const int whole = static_cast<int>(m);
        engine::log::report(engine::format(
            "CaptureDirector: fin d'averse +%d min : pluie %.2f, ciel couvert %.2f, sol mouillé %.2f", whole,
            c->weather_rain(), c->weather_cover(), c->wetness()));
        co_await _capture_viewpoint(vp, engine::format("%s_averse_%03d", id.c_str(), whole));
    }
}

engine::Camera3D* CaptureDirector::ensure_camera() {
    if (engine::Camera3D* cam = camera_.get()) return cam;
    engine::render::CameraSettings settings;
    settings.far = static_cast<float>(CAMERA_FAR);
    settings.fov = static_cast<float>(DEFAULT_FOV);
    auto owned = std::make_unique<engine::Camera3D>("CaptureCamera", settings);
    engine::Camera3D* cam = owned.get();
    engine::Node* scene = tree()->current_scene() ? tree()->current_scene() : tree()->root();
    scene->add_child(std::move(owned));
    camera_ = engine::ObjectRef<engine::Camera3D>(cam);
    return cam;
}

void CaptureDirector::place_camera(const Json& vp, glm::dvec2 xz) {
    engine::Camera3D* cam = ensure_camera();
    double ground = standing_height(TerrainManager::get_height_at({xz.x, 0.0, xz.y}), vp);
    // A water view stands on the water surface: the level replaces both the terrain height and the
    // record's "sol", and LOIRE_LEVEL serves when the tree has no water zones.
    if (truth(vp, "eau")) {
        const WaterZones* water = WaterZones::find(*tree());
        ground = water ? water->map().water_level_at({xz.x, 0.0, xz.y}) : WaterMap::LOIRE_LEVEL;
    }
    engine::Transform3D t;
    // "alt" is a height above that ground: ground 48 with alt 1.7 puts the camera at 49.7.
    t.origin = glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground + number(vp, "alt", 0.0)), static_cast<float>(xz.y));
    t.basis = euler_basis(camera_rotation(number(vp, "yaw", 0.0), number(vp, "pitch", 0.0)));
    cam->set_global_transform(t);
    engine::render::CameraSettings settings = cam->settings();
    // Both branches set the projection because the camera is reused: otherwise the view after an
    // orthographic one would stay orthographic. A missing "fov" goes back to DEFAULT_FOV for the
    // same reason.
    if (vp.contains("ortho")) {
        settings.projection = engine::render::Projection::orthographic;
        settings.size = static_cast<float>(number(vp, "ortho", settings.size));
    } else {
        settings.projection = engine::render::Projection::perspective;
        settings.fov = static_cast<float>(number(vp, "fov", DEFAULT_FOV));
    }
    cam->set_settings(settings);
    cam->make_current();
}

engine::Task<void> CaptureDirector::wait_drawn_frames(int count) {
    engine::render::RenderServer* rs = drawing_renderer();
    if (!rs) co_return;
    const uint64_t first = rs->frames_drawn();
    co_await engine::until([rs, first, count] { return rs->frames_drawn() >= first + static_cast<uint64_t>(count); });
}

bool CaptureDirector::save_shot(const std::filesystem::path& path) {
    engine::render::RenderServer* rs = drawing_renderer();
    if (rs && rs->viewport_save_png(rs->main_viewport(), path)) {
        ++written_;
        return true;
    }
    ++failed_;
    failed_files_.push_back(path.string());
    engine::log::warning("CaptureDirector", "capture non écrite : " + path.string());
    return false;
}

// The order matters: tiles first, then the camera, then the listeners and the menu, and only then
// the settle wait, so that the wait covers the changes made for this shot.
engine::Task<void> CaptureDirector::_capture_viewpoint(Json vp, std::string name) {
    TestMonitor::progress(*tree(), "point de vue " + name);
    if (!is_safe_shot_name(name)) {
        // Ids of photo indexes and menu pages come from outside: none may leave the folder.
        ++failed_;
        failed_files_.push_back(name);
        engine::log::warning("CaptureDirector", "nom de capture refusé (séparateur ou « .. ») : " + name);
        co_return;
    }
    // Tested before any tiles are brought, so a run without a picture passes quickly through its
    // viewpoints; the warning is logged once.
    if (!drawing_renderer()) {
        if (!headless_warned_) engine::log::warning("CaptureDirector", "pas de rendu à l'écran : captures sautées");
        headless_warned_ = true;
        co_return;
    }
    const glm::dvec2 xz = TerrainManager::gps_to_world(number(vp, "lon", 0.0), number(vp, "lat", 0.0));
    co_await _bring_tiles(xz);
    place_camera(vp, xz);
    tree()->for_each_in_group<CaptureViewpointListener>(CaptureViewpointListener::GROUP,
                                                        [&vp](CaptureViewpointListener& l) { l.apply_viewpoint(vp); });
    if (!menu_page_.empty()) {
        const std::string page = menu_page_;
        tree()->for_each_in_group<CaptureMenuListener>(CaptureMenuListener::GROUP,
                                                       [&page](CaptureMenuListener& l) { l.open_menu_for_capture(page); });
    }
    co_await engine::seconds(SETTLE_DELAY + live_seconds_, {.during_pause = true});
    if (vp.contains("pres_de")) {
        if (engine::Camera3D* cam = camera_.get(); cam && CaptureNear::place(*tree(), *cam, vp, xz)) {
            co_await engine::seconds(NEAR_WAIT, {.during_pause = true});
        }
    }
    TestMonitor::hide_banner(*tree(), true);
    if (hide_hud_) {
        if (auto* hud = dynamic_cast<engine::CanvasItem*>(tree()->registered("HUD"))) hud->set_visible(false);
    }
    // Hiding the banner and the HUD shows only in frames drawn afterwards, so two are awaited
    // before the image is saved.
    co_await wait_drawn_frames(2);
    const std::filesystem::path path = CapturesFolder::path() / (name + ".png");
    (void)save_shot(path);
    report_furniture(name);
    // Twins are taken before the banner returns and without placing the camera again, and each one
    // counts in the written and failed totals like a shot of its own.
    for (const Twin& twin : twins_) {
        const std::filesystem::path second = CapturesFolder::path() / (name + twin.suffix + ".png");
        if (co_await CaptureNear::capture_without(*tree(), twin.hidden, second)) {
            ++written_;
        } else {
            ++failed_;
            failed_files_.push_back(second.string());
        }
    }
    TestMonitor::hide_banner(*tree(), false);
    const WorldClock* c = cycle();
    engine::log::report(engine::format("CaptureDirector: %s -> %s (%s)", name.c_str(), path.string().c_str(),
                                       c ? WorldClock::time_string(c->current_time()).c_str() : "?"));
}

void CaptureDirector::report_furniture(const std::string& name) {
    const engine::Camera3D* cam = camera_.get();
    engine::render::RenderServer* rs = drawing_renderer();
    if (cam == nullptr || rs == nullptr) return;
    const glm::ivec2 size = rs->window_size();
    const float aspect = size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 16.0F / 9.0F;
    const CaptureFurnitureView::Count seen = CaptureFurnitureView::count(*tree(), *cam, aspect);
    engine::log::report(engine::format("CaptureDirector: %s : %d meubles et %d lampadaires dessinés dans le champ à moins de %d m%s",
                                       name.c_str(), seen.furniture, seen.lamps, static_cast<int>(CaptureFurnitureView::REACH),
                                       seen.nearest ? engine::format(" (le plus proche à %.1f m)", *seen.nearest).c_str() : ""));
}

engine::Task<void> CaptureDirector::_bring_tiles(glm::dvec2 xz) {
    engine::map::MapStreamer* map = MapNode::of(*tree()).get();
    if (!map) co_return;
    // A map that follows and has no fixed rectangle has its window moved for each viewpoint;
    // otherwise the window moves only when the point is on no loaded tile.
    if (map->settings().following && !map->settings().fixed_rect) {
        co_await _bring_window(xz);
        co_return;
    }
    if (const auto* tile = map->tile_at(xz.x, xz.y); tile && tile->is_loaded()) co_return;
    // Tile indices count from the reference position: with reference (10, 20), a point half a tile
    // west of the origin gives 9.5, and floor makes it column 9. If no tile exists for that cell,
    // the window is left where it is.
    const glm::dvec2 cell = glm::floor(map->reference_position() + xz / engine::map::MapStreamer::tile_size());
    if (!map->tile_exists(static_cast<int>(cell.x), static_cast<int>(cell.y))) co_return;
    engine::log::report(engine::format("CaptureDirector: fenêtre des tuiles recentrée sur (%.1f, %.1f) (point de vue hors de la grille)",
                                       xz.x, xz.y));
    map->request_centre(xz, xz);
    map->build_all_now();
    co_await world_extras_built(*tree());
    co_await engine::frames(3);
}

engine::Task<void> CaptureDirector::_bring_window(glm::dvec2 xz) {
    // The camera is moved over the point before the window is requested there, so both agree on
    // the centre while tiles load. Only x and z change; place_camera sets the height afterwards.
    if (engine::Camera3D* cam = ensure_camera()) {
        glm::vec3 p = cam->global_position();
        p.x = static_cast<float>(xz.x);
        p.z = static_cast<float>(xz.y);
        cam->set_global_position(p);
        cam->make_current();
    }
    if (engine::map::MapStreamer* map = MapNode::of(*tree()).get()) {
        map->request_centre(xz, xz);
        map->build_all_now();
        map->flush_retired();
    }
    co_await world_extras_built(*tree());
    // Settled once the window stands, its tiles are finished and the far ring has placed its
    // cells; past the deadline the shot is taken over whatever stands.
    (void)co_await WorldIdle::wait(*tree(), WINDOW_DEADLINE_MS);
    co_await engine::frames(3);
}

}  // namespace game
