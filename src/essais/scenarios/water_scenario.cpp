/*
 * Measures what the water costs to draw and what swimming does to the frame rate, and prints the
 * figures. The entry point freezes the world clock, turns on GPU timing, then runs the cost part
 * and the swim part unless a user flag leaves one out. The cost part moves its own camera through
 * fixed views and compares three water states, timing them in the running game and counting their
 * triangles with the tree paused. The swim part walks, drops and swims the player at quays. Both
 * let the world settle first, and the cost part puts the "jeu" state back after a measured view.
 */
#include "src/essais/scenarios/water_scenario.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/clock.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/player/swim_motion.h"
#include "src/scenes/world/map_config.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/world_idle.h"
#include "src/systems/water_surface.h"
#include "src/systems/water_zones.h"

namespace game {
namespace {

// gpu and fps are sums over the passes, to be divided by count. calls and prims are no sums: they
// are copied from one still frame, and stay 0 in the totals over the views.
struct StateSums {
    double gpu = 0.0;
    double fps = 0.0;
    int count = 0;
    uint32_t calls = 0;
    uint64_t prims = 0;
};

std::string quality() {
    const SettingsManager* settings = SettingsManager::instance();
    return settings ? settings->graphics_quality : std::string("moyen");
}

// No measurement gives 0 rather than a division by zero.
double mean(double sum, int count) { return count > 0 ? sum / count : 0.0; }

// The quay edge from a water point: northward only, or the nearest of eight directions.
std::optional<QuayEdge> quay_edge(const WaterMap& water, glm::dvec3 from, bool northward) {
    if (northward) return SwimMotion::find_quay_edge(water, from, {0.0, 0.0, -1.0}, WaterScenario::QUAY_SEARCH);
    std::optional<QuayEdge> best;
    for (int k = 0; k < 8; ++k) {
        // Steps of 45 degrees, starting at +z: k = 0 looks south, 2 east, 4 north, 6 west.
        const double a = k * std::numbers::pi / 4.0;
        const std::optional<QuayEdge> e =
            SwimMotion::find_quay_edge(water, from, {std::sin(a), 0.0, std::cos(a)}, WaterScenario::QUAY_SEARCH);
        // Directions that meet no quay are passed over, and on equal distances the earlier
        // direction stays.
        if (e && (!best || e->distance < best->distance)) best = e;
    }
    return best;
}

}  // namespace

// Angles are in degrees and a negative pitch looks down: yaw 90 with pitch 0 gives (1, 0, 0), and
// pitch -30 gives a forward y of -0.5.
engine::Transform3D WaterScenario::view_transform(glm::vec3 eye, double yaw, double pitch) {
    constexpr double RAD = std::numbers::pi / 180.0;
    // Bearing 0 looks north (-z), 90 east (+x).
    const glm::dvec3 forward(std::sin(yaw * RAD) * std::cos(pitch * RAD), std::sin(pitch * RAD),
                             -std::cos(yaw * RAD) * std::cos(pitch * RAD));
    return engine::Transform3D::looking_at(eye, eye + glm::vec3(forward));
}

// Only two names are special: "avant" selects the legacy look and "cachee" hides the water. Any
// other name, "jeu" included, shows the water with the legacy look off. The look is set even when
// the map node is not registered; only the showing and hiding needs that node.
void WaterScenario::set_state(engine::SceneTree& tree, std::string_view state) {
    WaterSurface::set_legacy(state == "avant");
    engine::Node* nantes = tree.registered(MapConfig::NODE_NAME);
    if (!nantes) return;
    // What is drawn with the water material, whichever node drew it there (the map's layers,
    // the cells the tile finishing cut from them).
    const bool shown = state != "cachee";
    show_water_below(*nantes, shown);
}

// Walks the whole subtree below the node, not testing the node itself. Meshes are recognised by
// their material on each walk and no list is kept, so a mesh added afterwards keeps its own
// visibility until the next set_state.
void WaterScenario::show_water_below(engine::Node& node, bool shown) {
    for (size_t i = 0; i < node.child_count(); ++i) {
        engine::Node* child = node.child(i);
        if (auto* mesh = dynamic_cast<engine::MeshInstance3D*>(child); mesh && WaterSurface::draws_with(*mesh)) {
            mesh->set_visible(shown);
        }
        show_water_below(*child, shown);
    }
}

// The length is counted in game time but the frame rate in wall time, so a game running slower
// than real time is still given its true frames per second. If the tree goes away midway, the
// result holds the worst frame so far and zeros elsewhere.
engine::Task<WaterMeasurement> WaterScenario::measure(ScenarioLauncher& runner, engine::render::ViewportId viewport,
                                                      double seconds) {
    WaterMeasurement m;
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return m;
    const int64_t start = engine::os::Clock::now_usec();
    int64_t previous = start;
    const double game_start = runner._sim_time();
    uint64_t seen = rs->frames_drawn();
    int drawn = 0;
    double gpu = 0.0;
    while (runner._sim_time() - game_start < seconds) {
        co_await engine::next_frame();
        if (!runner.tree()) co_return m;
        // The coroutine can wake without a new frame having been drawn. Such a turn is skipped, or
        // it would count one GPU time twice and shorten the frame intervals.
        if (rs->frames_drawn() == seen) continue;
        seen = rs->frames_drawn();
        const int64_t now = engine::os::Clock::now_usec();
        // Microseconds become milliseconds: 16 700 between two drawn frames gives 16.7. The first
        // interval runs from the start of the measure.
        m.worst = std::max(m.worst, (now - previous) / 1000.0);
        previous = now;
        gpu += rs->viewport_get_render_time_ms(viewport);
        ++drawn;
    }
    const double elapsed = (engine::os::Clock::now_usec() - start) / 1e6;
    // 120 frames drawn in 2 s of wall time give 60. With nothing drawn the rate is 0, and the
    // divisor of at least 1 below keeps the GPU mean at 0 too.
    m.fps = elapsed > 0.0 ? drawn / elapsed : 0.0;
    m.gpu = gpu / std::max(drawn, 1);
    // Read once at the end: the counts describe the latest statistics, not a mean over the measure
    // as the times do.
    const engine::render::RenderStats stats = rs->viewport_get_stats(viewport);
    m.calls = stats.visible.draw_calls + stats.shadow.draw_calls;
    m.prims = stats.visible.primitives + stats.shadow.primitives;
    co_return m;
}

// Counts the draws of the three states on a world that stands still, so that passing traffic
// cannot change the figures between them. The water is left in the last state of the list; the
// caller has to set the one it wants.
engine::Task<std::array<WaterStillFrame, WaterScenario::STATES.size()>> WaterScenario::still_frames(
    engine::SceneTree& tree, engine::render::ViewportId viewport) {
    std::array<WaterStillFrame, STATES.size()> frames{};
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return frames;
    // Remembered so that a tree that was already paused stays paused afterwards.
    const bool was_paused = tree.is_paused();
    tree.set_pause(true);
    for (size_t s = 0; s < STATES.size(); ++s) {
        set_state(tree, STATES[s]);
        // The first frame after the change may have been started before it.
        const uint64_t drawn = rs->frames_drawn();
        // With the counter at 500 this waits for 502: frame 501 may still show the previous state,
        // 502 cannot. The wait counts drawn frames and not game time, because the tree is paused.
        co_await engine::until([rs, drawn] { return rs->frames_drawn() >= drawn + 2; });
        const engine::render::RenderStats stats = rs->viewport_get_stats(viewport);
        frames[s].calls = stats.visible.draw_calls + stats.shadow.draw_calls;
        frames[s].prims = stats.visible.primitives + stats.shadow.primitives;
    }
    tree.set_pause(was_paused);
    co_return frames;
}

engine::Task<void> WaterScenario::settle(ScenarioLauncher& runner) {
    // The tiles about the camera are cut in cells and the far ring fills in once it stands: the
    // measure waits until nothing of the world changes any more, so that its three states draw
    // the same city. This is a wait for loading, not a verdict: a drawn run on a slow renderer
    // prepares fewer tiles per second of game time, so the wait is on the clock (WorldIdle warns
    // past it), then on the map within game time.
    if (runner.tree()) (void)co_await WorldIdle::wait(*runner.tree(), SETTLE_DEADLINE_MS);
    // The result is dropped on purpose of the rule above: past the limit the measure goes ahead,
    // after a last quiet pause of SETTLE_AFTER.
    co_await runner._wait_until([&runner] { return runner._map_settled(); }, SETTLE_LIMIT);
    co_await runner._wait_sim(SETTLE_AFTER);
}

engine::Task<void> WaterScenario::run(ScenarioLauncher& runner) {
    engine::SceneTree* tree = runner.tree();
    if (!tree) co_return;
    // Nothing in this scenario starts the clock again.
    if (WorldClock* clock = tree->first_in_group<WorldClock>(WorldClock::GROUP)) clock->freeze();
    engine::render::RenderServer* rs = engine::World3D::current().render;
    std::string adapter = rs ? rs->adapter().renderer : std::string();
    if (adapter.empty()) adapter = "aucune";
    const std::string method = rs && rs->is_gl() ? "opengl" : "nul";
    // Must come before both parts, since the GPU times that measure adds up are asked of this same
    // viewport.
    if (rs) rs->viewport_set_measure_render_time(rs->main_viewport(), true);
    engine::log::report(engine::format("EAU carte graphique : %s, rendu %s, qualité %s", adapter.c_str(),
                                       method.c_str(), quality().c_str()));
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    if (!args.has_flag(NO_AB_ARG)) co_await cost_measure(runner);
    if (!args.has_flag(NO_SWIM_ARG)) co_await swim_measure(runner);
}

engine::Task<void> WaterScenario::swim_measure(ScenarioLauncher& runner) {
    const bool present = runner.tree() && runner.tree()->first_in_group<Player>(Player::GROUP);
    if (!runner._check(present, "joueur présent")) co_return;
    for (const WaterSwimSite& site : SWIM_SITES) {
        if (!runner.tree()) co_return;
        co_await swim_site(runner, site);
    }
}

// One site goes through three timed phases in a fixed order: a walk on the quay, the drop into the
// water, then a swim along the same quay. The walk is the reference against which the swim's frame
// rate is given.
engine::Task<void> WaterScenario::swim_site(ScenarioLauncher& runner, const WaterSwimSite& site) {
    const std::string id(site.id);
    const glm::dvec2 xz = TerrainManager::gps_to_world(site.lon, site.lat);
    if (!co_await runner._wait_area(xz, VIEW_RADIUS, id)) co_return;
    engine::SceneTree* tree = runner.tree();
    const WaterZones* zones = tree ? WaterZones::find(*tree) : nullptr;
    const engine::ObjectRef<Player> player(tree ? tree->first_in_group<Player>(Player::GROUP) : nullptr);
    if (!zones || !player) co_return;
    // The search starts at the height of the water surface at this point, not at zero.
    const double level = zones->map().water_level_at({xz.x, 0.0, xz.y});
    const std::optional<QuayEdge> edge = quay_edge(zones->map(), {xz.x, level, xz.y}, site.northward);
    // On a failed search the name of the water body at the point is printed, which tells a point
    // outside the water from one too far from a quay.
    if (!runner._check(edge.has_value(), engine::format("%s : quai trouvé", id.c_str()))) {
        const WaterBody* body = zones->map().body_at({xz.x, level, xz.y});
        engine::log::report(engine::format("Scenario: eau_perf %s : aucun quai à %.0f m (eau du point : %s)", id.c_str(),
                                           QUAY_SEARCH, body ? body->name.c_str() : "aucune"));
        co_return;
    }
    // The normal points from the quay out over the water: subtracting it below stands the player
    // on the quay, adding it puts them above the water. Turned a quarter it runs along the edge,
    // so (0, 0, 1) gives (-1, 0, 0).
    const glm::dvec3 n = edge->normal;
    const glm::dvec3 along(-n.z, 0.0, n.x);
    // The player's forward is -z, hence the two minus signs: facing (0, 0, -1) gives yaw 0. The
    // speed is cleared so that the phase before does not carry over. The player is used untested
    // here, so a call must follow a test with no wait in between.
    const auto put = [&](glm::dvec3 at, glm::dvec3 facing) {
        player->set_global_transform(
            {engine::Transform3D::yaw_basis(static_cast<float>(std::atan2(-facing.x, -facing.z))), glm::vec3(at)});
        player->set_camera_pitch(0.0f);
        player->set_camera_yaw(0.0f);
        player->set_velocity(glm::vec3(0.0f));
    };
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return;
    const engine::render::ViewportId viewport = rs->main_viewport();
    // The walk along the quay.
    put(edge->point - n * 2.0 + glm::dvec3(0.0, 0.1, 0.0), along);
    player->change_state("Idle");
    // The figures are those of the main viewport, so it has to draw through the player's camera.
    if (engine::Camera3D* camera = player->camera()) camera->make_current();
    co_await settle(runner);
    if (!player) co_return;
    engine::input::Input::action_press("move_forward");
    const WaterMeasurement walk = co_await measure(runner, viewport, WALK_S);
    // Released before the player is tested, so that the key does not stay pressed when the
    // coroutine leaves early.
    engine::input::Input::action_release("move_forward");
    if (!player) co_return;
    // The jump into the water.
    put(edge->point + n * 0.45 + glm::dvec3(0.0, 0.05, 0.0), n);
    player->change_state("Fall");
    // Set after put, which clears the velocity: 3 m/s outward from a point 0.45 m beyond the edge.
    player->set_velocity(glm::vec3(n * 3.0));
    // The timing covers the fall and the meeting with the water, of which only the worst frame is
    // printed. The check that follows reads the state right at its end, so ENTRY_S must leave time
    // to reach the water.
    const WaterMeasurement entry = co_await measure(runner, viewport, ENTRY_S);
    if (!player) co_return;
    runner._check(player->get_current_state() == "Swimming", engine::format("%s : le joueur nage", id.c_str()));
    // The swim along the quay.
    put(glm::dvec3(player->global_position()), along);
    engine::input::Input::action_press("move_forward");
    // Half a second of swimming goes by untimed, so the start from rest stays out of the figures.
    co_await runner._wait_sim(0.5);
    const WaterMeasurement swim = co_await measure(runner, viewport, SWIM_S);
    engine::input::Input::action_release("move_forward");
    // The last figure is relative to the walk: 60 fps on the quay and 54 in the water print -10.0
    // %. The floor of 0.01 avoids dividing by zero when the walk drew nothing.
    engine::log::report(engine::format(
        "EAU_NAGE %s : quai fps=%.1f gpu=%.2fms pire=%.1fms appels=%d triangles=%d | entrée pire=%.1fms | nage fps=%.1f "
        "gpu=%.2fms pire=%.1fms appels=%d triangles=%d | écart fps %+.1f %%",
        id.c_str(), walk.fps, walk.gpu, walk.worst, static_cast<int>(walk.calls), static_cast<int>(walk.prims), entry.worst,
        swim.fps, swim.gpu, swim.worst, static_cast<int>(swim.calls), static_cast<int>(swim.prims),
        100.0 * (swim.fps / std::max(walk.fps, 0.01) - 1.0)));
    co_await runner._capture("eau_perf_nage_" + id);
    co_await runner._wait_sim(0.3);
    if (player) player->change_state("Idle");
}

// For each view that loads, times the three states in turn over several passes, then counts their
// draws on still frames, prints one line and checks the triangles. A closing line gives the means
// over the measured views.
engine::Task<void> WaterScenario::cost_measure(ScenarioLauncher& runner) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!runner.tree() || !rs) co_return;
    // The costs are printed, never judged: the checks read what is drawn, not how fast.
    if (!rs->is_gl()) {
        engine::log::report("EAU temps gpu non jugé : aucune carte graphique ne dessine (rendu nul), les coûts valent 0");
    }
    // The view the game showed comes back once the measure's camera is gone.
    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::render::CameraSettings settings;
    settings.far = static_cast<float>(CAMERA_REACH);
    engine::ObjectRef<engine::Camera3D> camera(
        runner.tree()->root()->emplace_child<engine::Camera3D>("CameraEau", settings));
    const engine::render::ViewportId viewport = rs->main_viewport();
    StateSums totals[STATES.size()];
    int measured = 0;
    for (const WaterPerfView& view : VIEWS) {
        const glm::dvec2 xz = TerrainManager::gps_to_world(view.lon, view.lat);
        // A view whose area does not come is skipped and stays out of the totals.
        if (!co_await runner._wait_area(xz, VIEW_RADIUS, std::string(view.id))) continue;
        if (!camera || !runner.tree()) co_return;
        const WaterZones* zones = WaterZones::find(*runner.tree());
        // The view's height is counted from the water, not from zero; without zones LOIRE_LEVEL
        // stands in for the local level.
        const double level = zones ? zones->map().water_level_at({xz.x, 0.0, xz.y}) : WaterMap::LOIRE_LEVEL;
        const glm::vec3 eye(static_cast<float>(xz.x), static_cast<float>(level + view.height), static_cast<float>(xz.y));
        camera->set_global_transform(view_transform(eye, view.yaw, view.pitch));
        camera->make_current();
        co_await settle(runner);
        StateSums sums[STATES.size()];
        // The passes are outside and the states inside, so the order is 0, 1, 2, 0, 1, 2: a slow
        // drift of the load is spread over the three states instead of falling on the last.
        for (int pass = 0; pass < PASSES; ++pass) {
            for (size_t s = 0; s < STATES.size(); ++s) {
                if (!runner.tree()) co_return;
                runner._progress(engine::format("eau_perf %.*s %.*s %d", static_cast<int>(view.id.size()), view.id.data(),
                                                static_cast<int>(STATES[s].size()), STATES[s].data(), pass));
                set_state(*runner.tree(), STATES[s]);
                // Lets the switch pass before timing, so that frames of the previous state are not
                // counted for this one.
                co_await runner._wait_sim(STATE_WAIT);
                const WaterMeasurement m = co_await measure(runner, viewport, MEASURE_S);
                sums[s].gpu += m.gpu;
                sums[s].fps += m.fps;
                ++sums[s].count;
            }
        }
        if (!runner.tree()) co_return;
        const std::array<WaterStillFrame, STATES.size()> still = co_await still_frames(*runner.tree(), viewport);
        for (size_t s = 0; s < STATES.size(); ++s) {
            // The counts come from the paused frames; those that measure returned with its times
            // are not used here.
            sums[s].calls = still[s].calls;
            sums[s].prims = still[s].prims;
        }
        std::string line = engine::format("EAU_COUT %.*s :", static_cast<int>(view.id.size()), view.id.data());
        for (size_t s = 0; s < STATES.size(); ++s) {
            line += engine::format(" %.*s gpu=%.2fms fps=%.1f appels=%d triangles=%d |", static_cast<int>(STATES[s].size()),
                                   STATES[s].data(), mean(sums[s].gpu, sums[s].count), mean(sums[s].fps, sums[s].count),
                                   static_cast<int>(sums[s].calls), static_cast<int>(sums[s].prims));
            // Sums and counts are added, not means, so a single measurement weighs the same in the
            // total whichever view it came from.
            totals[s].gpu += sums[s].gpu;
            totals[s].fps += sums[s].fps;
            totals[s].count += sums[s].count;
        }
        // Relies on the order of STATES: 0 hidden, 1 the former water, 2 the game's. The hidden
        // state is the cost of the rest of the scene: GPU means of 4.0, 5.5 and 5.0 ms print 1.50
        // and 1.00 ms for the two waters.
        const double hidden = mean(sums[0].gpu, sums[0].count);
        line += engine::format(" eau d'avant %.2f ms, eau du jeu %.2f ms", mean(sums[1].gpu, sums[1].count) - hidden,
                               mean(sums[2].gpu, sums[2].count) - hidden);
        engine::log::report(line);
        // The three states must draw three different frames: hiding the water takes its
        // triangles away from both looks (counted with the world standing, the traffic's
        // models weigh more than the water).
        runner._check(sums[0].prims < sums[1].prims && sums[0].prims < sums[2].prims,
                      engine::format("%.*s : l'eau cachée dessine moins de triangles", static_cast<int>(view.id.size()),
                                     view.id.data()));
        ++measured;
        if (!runner.tree()) co_return;
        // The still frames left the water in their last state, so the game's look is set again
        // before the picture is taken.
        set_state(*runner.tree(), "jeu");
        co_await runner._capture(engine::format("eau_perf_%.*s", static_cast<int>(view.id.size()), view.id.data()));
        co_await runner._wait_sim(0.3);
    }
    if (runner.tree()) set_state(*runner.tree(), "jeu");
    // With no view measured there is no total line, rather than one full of zeros.
    if (measured > 0) {
        const double hidden = mean(totals[0].gpu, totals[0].count);
        engine::log::report(engine::format(
            "EAU_COUT total (qualité %s) : sans eau gpu=%.2fms | eau d'avant %+.2f ms | eau du jeu %+.2f ms",
            quality().c_str(), hidden, mean(totals[1].gpu, totals[1].count) - hidden,
            mean(totals[2].gpu, totals[2].count) - hidden));
    }
    if (camera) camera->queue_free();
    // The reference is empty if no camera was current at the start or if that camera has gone
    // since.
    if (shown) shown->make_current();
}

}  // namespace game
