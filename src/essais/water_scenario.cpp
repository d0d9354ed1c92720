/*
 * Compares the graphics cost of the water in three states: hidden, the previous look and the
 * game's look. run() freezes the world clock, switches on the render time measure and reports the
 * card, then cost_measure() puts its own camera at each view, lets the map settle and measures the
 * states in turn over several passes. The water's cost is a state's mean time less that of the
 * hidden state. Since the tree may go away during any wait, the coroutines ask for it again after
 * waiting. The game's look and the former camera are put back at the end.
 */
#include "src/essais/water_scenario.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/scenes/world/map_config.h"
#include "src/services/settings_manager.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_surface.h"
#include "src/systems/water_zones.h"
#include "src/systems/world_clock.h"

namespace game {
namespace {

// Sums for one state. `gpu` and `fps` are added up and later divided by `count`, while `calls` and
// `prims` are overwritten and so hold the last pass.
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

// A state never measured gives 0 instead of a division by zero.
double mean(double sum, int count) { return count > 0 ? sum / count : 0.0; }

}  // namespace

// The cosine of the pitch shortens the horizontal part, which keeps the direction at length 1.
// Bearing 245 with pitch -9 gives about (-0.90, -0.16, 0.42): west, a little south, slightly down.
engine::Transform3D WaterScenario::view_transform(glm::vec3 eye, double yaw, double pitch) {
    constexpr double RAD = std::numbers::pi / 180.0;
    // Bearing 0 looks north (-z), 90 east (+x).
    const glm::dvec3 forward(std::sin(yaw * RAD) * std::cos(pitch * RAD), std::sin(pitch * RAD),
                             -std::cos(yaw * RAD) * std::cos(pitch * RAD));
    return engine::Transform3D::looking_at(eye, eye + glm::vec3(forward));
}

// The look is a static setting of WaterSurface and changes even when the map node is absent;
// visibility is set mesh by mesh, only below that node. "jeu" is neither of the two names tested,
// so it shows the meshes with the current look, which is why it serves to restore the game.
void WaterScenario::set_state(engine::SceneTree& tree, std::string_view state) {
    WaterSurface::set_legacy(state == "avant");
    const engine::Node* nantes = tree.registered(MapConfig::NODE_NAME);
    if (!nantes) return;
    tree.for_each_in_group<engine::Node3D>(WaterSurface::GROUP, [&](engine::Node3D& mesh) {
        if (nantes->is_ancestor_of(&mesh)) mesh.set_visible(state != "cachee");
    });
}

engine::Task<WaterMeasurement> WaterScenario::measure(ScenarioLauncher& runner, engine::render::ViewportId viewport,
                                                      double seconds) {
    WaterMeasurement m;
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return m;
    const int64_t start = engine::os::Clock::now_usec();
    int64_t previous = start;
    // The renderer's own counter tells a drawn frame from a mere turn of the loop.
    uint64_t seen = rs->frames_drawn();
    int drawn = 0;
    double gpu = 0.0;
    while (engine::os::Clock::now_usec() - start < static_cast<int64_t>(seconds * 1e6)) {
        co_await engine::next_frame();
        // The tree went away during the wait: `worst` may already be filled, but the averages stay
        // at 0.
        if (!runner.tree()) co_return m;
        // No new image since the last turn, so there is no render time to add; adding one would
        // count the same frame twice.
        if (rs->frames_drawn() == seen) continue;
        seen = rs->frames_drawn();
        const int64_t now = engine::os::Clock::now_usec();
        // Microseconds to milliseconds: 16700 gives 16.7. The first interval runs from the start
        // of the measure.
        m.worst = std::max(m.worst, (now - previous) / 1000.0);
        previous = now;
        gpu += rs->viewport_get_render_time_ms(viewport);
        ++drawn;
    }
    const double elapsed = (engine::os::Clock::now_usec() - start) / 1e6;
    m.fps = elapsed > 0.0 ? drawn / elapsed : 0.0;
    // With no frame drawn the sum is 0, and dividing by 1 keeps the result at 0.
    m.gpu = gpu / std::max(drawn, 1);
    const engine::render::RenderStats stats = rs->viewport_get_stats(viewport);
    // The shadow pass counts too, so these are totals for the frame and not only what the camera
    // sees.
    m.calls = stats.visible.draw_calls + stats.shadow.draw_calls;
    m.prims = stats.visible.primitives + stats.shadow.primitives;
    co_return m;
}

// The outcome of the first wait is not looked at: the fixed wait follows either way, and the
// measure goes on.
engine::Task<void> WaterScenario::settle(ScenarioLauncher& runner) {
    co_await runner._wait_until([&runner] { return runner._map_settled(); }, SETTLE_LIMIT);
    co_await runner._wait_sim(SETTLE_AFTER);
}

engine::Task<void> WaterScenario::run(ScenarioLauncher& runner) {
    engine::SceneTree* tree = runner.tree();
    if (!tree) co_return;
    // Frozen before the first measure, so that the world clock is not one more thing that differs
    // between the states.
    if (WorldClock* clock = tree->first_in_group<WorldClock>(WorldClock::GROUP)) clock->freeze();
    engine::render::RenderServer* rs = engine::World3D::current().render;
    std::string adapter = rs ? rs->adapter().renderer : std::string();
    if (adapter.empty()) adapter = "aucune";
    const std::string method = rs && rs->is_gl() ? "opengl" : "nul";
    // Has to be on before measure() adds up the viewport's render times.
    if (rs) rs->viewport_set_measure_render_time(rs->main_viewport(), true);
    engine::log::report(engine::format("EAU carte graphique : %s, rendu %s, qualité %s", adapter.c_str(),
                                       method.c_str(), quality().c_str()));
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    if (!args.has_flag(NO_AB_ARG)) co_await cost_measure(runner);
    if (!args.has_flag(NO_SWIM_ARG)) {
        // The swim half needs the player's swimming state, which the game does not have yet.
        engine::log::report("EAU nage ignorée : le joueur ne sait pas encore nager");
    }
}

engine::Task<void> WaterScenario::cost_measure(ScenarioLauncher& runner) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    // Without a renderer every figure would be 0, so no lines are printed at all.
    if (!runner.tree() || !rs) co_return;
    // The view the game showed comes back once the measure's camera is gone.
    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::render::CameraSettings settings;
    settings.far = static_cast<float>(CAMERA_REACH);
    // Held through a reference because the loop waits many times, and the camera is tested again
    // before it is used.
    engine::ObjectRef<engine::Camera3D> camera(
        runner.tree()->root()->emplace_child<engine::Camera3D>("CameraEau", settings));
    const engine::render::ViewportId viewport = rs->main_viewport();
    // Indexed like STATES: 0 hidden, 1 previous look, 2 the game's look. The differences below
    // rely on that order.
    StateSums totals[STATES.size()];
    int measured = 0;
    for (const WaterPerfView& view : VIEWS) {
        const glm::dvec2 xz = TerrainManager::gps_to_world(view.lon, view.lat);
        // A view whose area does not come is skipped: it gets no line and adds nothing to the
        // totals.
        if (!co_await runner._wait_area(xz, VIEW_RADIUS, std::string(view.id))) continue;
        if (!camera || !runner.tree()) co_return;
        const WaterZones* zones = WaterZones::find(*runner.tree());
        // `xz.y` carries the world's z. Without water zones the level of the Loire stands in, and
        // the view's height is added to whichever level was found.
        const double level = zones ? zones->map().water_level_at({xz.x, 0.0, xz.y}) : WaterMap::LOIRE_LEVEL;
        const glm::vec3 eye(static_cast<float>(xz.x), static_cast<float>(level + view.height), static_cast<float>(xz.y));
        camera->set_global_transform(view_transform(eye, view.yaw, view.pitch));
        // Moved and made current before settle(), so that the wait covers the change of view as
        // well.
        camera->make_current();
        co_await settle(runner);
        StateSums sums[STATES.size()];
        // The states alternate within each pass instead of running three times in a row, so a slow
        // drift of the machine or the traffic spreads over all of them. Nine measures of 0.6 + 1.5
        // s make about 19 s a view.
        for (int pass = 0; pass < PASSES; ++pass) {
            for (size_t s = 0; s < STATES.size(); ++s) {
                if (!runner.tree()) co_return;
                runner._progress(engine::format("eau_perf %.*s %.*s %d", static_cast<int>(view.id.size()), view.id.data(),
                                                static_cast<int>(STATES[s].size()), STATES[s].data(), pass));
                set_state(*runner.tree(), STATES[s]);
                // Leaves time for the change of state to take effect before frames are counted.
                co_await runner._wait_sim(STATE_WAIT);
                const WaterMeasurement m = co_await measure(runner, viewport, MEASURE_S);
                sums[s].gpu += m.gpu;
                sums[s].fps += m.fps;
                ++sums[s].count;
                sums[s].calls = m.calls;
                sums[s].prims = m.prims;
            }
        }
        std::string line = engine::format("EAU_COUT %.*s :", static_cast<int>(view.id.size()), view.id.data());
        for (size_t s = 0; s < STATES.size(); ++s) {
            line += engine::format(" %.*s gpu=%.2fms fps=%.1f appels=%d triangles=%d |", static_cast<int>(STATES[s].size()),
                                   STATES[s].data(), mean(sums[s].gpu, sums[s].count), mean(sums[s].fps, sums[s].count),
                                   static_cast<int>(sums[s].calls), static_cast<int>(sums[s].prims));
            totals[s].gpu += sums[s].gpu;
            totals[s].fps += sums[s].fps;
            totals[s].count += sums[s].count;
        }
        // The baseline: with 4.0 ms hidden and 5.5 ms in the game's look, the water costs 1.5 ms.
        // Noise can make a small difference negative.
        const double hidden = mean(sums[0].gpu, sums[0].count);
        line += engine::format(" eau d'avant %.2f ms, eau du jeu %.2f ms", mean(sums[1].gpu, sums[1].count) - hidden,
                               mean(sums[2].gpu, sums[2].count) - hidden);
        engine::log::report(line);
        ++measured;
        if (!runner.tree()) co_return;
        // Set by name, so the capture shows the game's look whatever state comes last in STATES.
        set_state(*runner.tree(), "jeu");
        co_await runner._capture(engine::format("eau_perf_%.*s", static_cast<int>(view.id.size()), view.id.data()));
        co_await runner._wait_sim(0.3);
    }
    // Needed even if no view was measured, since the look is shared by the whole program.
    if (runner.tree()) set_state(*runner.tree(), "jeu");
    if (measured > 0) {
        // Each measure weighs the same: four views of three passes give 12 per state.
        const double hidden = mean(totals[0].gpu, totals[0].count);
        engine::log::report(engine::format(
            "EAU_COUT total (qualité %s) : sans eau gpu=%.2fms | eau d'avant +%.2f ms | eau du jeu +%.2f ms",
            quality().c_str(), hidden, mean(totals[1].gpu, totals[1].count) - hidden,
            mean(totals[2].gpu, totals[2].count) - hidden));
    }
    // queue_free() only asks for the removal, so the former camera is made current explicitly.
    if (camera) camera->queue_free();
    if (shown) shown->make_current();
}

}  // namespace game
