/*
 * Weighs the drawing cost of the ferry network by switching it on and off before fixed viewpoints
 * and logging the averages of both states. The coroutine run waits for the network, docks the
 * first boat, stops the world clock and sets a camera of its own around that boat's hull. For each
 * turn, measure samples the render server once per drawn frame; its results are summed into one
 * Side per state, which comparison turns into a log line. Nodes can vanish during a wait, so they
 * are held through ObjectRef and tested again afterwards.
 */
#include "src/navibus/scenarios/navibus_perf_scenario.h"

#include <algorithm>
#include <array>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/navibus/ferry_network.h"
#include "src/player/player.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"

namespace game {

namespace {

// One side of the comparison, summed over its measurements.
struct Side {
    // Drawn frames per second of wall time.
    double fps = 0.0;
    double gpu = 0.0;    // ms per frame
    double calls = 0.0;  // draw calls per frame
    double triangles = 0.0;
    int count = 0;

    void add(const Side& o) {
        fps += o.fps;
        gpu += o.gpu;
        calls += o.calls;
        triangles += o.triangles;
        count += o.count;
    }
    // The divisor is at least 1, so a side without measurements gives zeros. Two measurements of
    // 50 and 70 fps are held as fps 120 and count 2, and give 60.
    [[nodiscard]] Side mean() const {
        const double n = std::max(count, 1);
        return {fps / n, gpu / n, calls / n, triangles / n, 1};
    }
};

// The fps gap is relative to B: 45 against 60 gives 100 * (0.75 - 1) = -25.0 %. Calls and
// triangles are plain differences, A minus B.
std::string comparison(const Side& a_sum, const Side& b_sum) {
    const Side a = a_sum.mean();
    const Side b = b_sum.mean();
    return engine::format(
        "A fps=%.1f gpu=%.2fms appels=%.0f triangles=%.0f | B fps=%.1f gpu=%.2fms appels=%.0f triangles=%.0f | "
        "écart fps %+.1f %%, appels %+.0f, triangles %+.0f",
        a.fps, a.gpu, a.calls, a.triangles, b.fps, b.gpu, b.calls, b.triangles, 100.0 * (a.fps / std::max(b.fps, 0.001) - 1.0),
        a.calls - b.calls, a.triangles - b.triangles);
}

struct Viewpoint {
    const char* name;
    glm::vec3 eye;     // hull coordinates, x by the pontoon side where marked
    glm::vec3 target;
    // True when eye.x is multiplied by the pontoon side; target is never mirrored, so a sided view
    // needs a target with x = 0.
    bool sided;
};

constexpr std::array<Viewpoint, 3> VIEWS = {{
    {"quai", {22.0f, 6.0f, 14.0f}, {0.0f, 1.5f, 0.0f}, true},
    {"pont", {0.0f, 2.7f, 8.5f}, {0.0f, 2.2f, -10.0f}, false},
    {"large", {-70.0f, 25.0f, -30.0f}, {0.0f, 0.0f, 0.0f}, true},
}};

// Frames, GPU time, draw calls and triangles over `seconds` of game time.
engine::Task<Side> measure(ScenarioLauncher& r, engine::render::ViewportId viewport, double seconds) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    Side out;
    if (!rs) co_return out;
    uint64_t seen = rs->frames_drawn();
    const double start = r._sim_time();
    // The simulated clock sets how long the measurement lasts, the wall clock gives the frame
    // rate.
    const int64_t wall = engine::os::Clock::now_usec();
    int frames = 0;
    while (r._sim_time() - start < seconds) {
        co_await engine::next_frame();
        // A turn of the loop in which nothing new was drawn would count the same statistics twice.
        if (rs->frames_drawn() == seen) continue;
        seen = rs->frames_drawn();
        const engine::render::RenderStats stats = rs->viewport_get_stats(viewport);
        out.gpu += rs->viewport_get_render_time_ms(viewport);
        out.calls += stats.visible.draw_calls + stats.shadow.draw_calls;
        out.triangles += static_cast<double>(stats.visible.primitives + stats.shadow.primitives);
        ++frames;
    }
    const double elapsed = static_cast<double>(engine::os::Clock::now_usec() - wall) / 1e6;
    const double n = std::max(frames, 1);
    out.fps = elapsed > 0.0 ? frames / elapsed : 0.0;
    out.gpu /= n;
    out.calls /= n;
    out.triangles /= n;
    out.count = 1;
    co_return out;
}

}  // namespace

engine::Task<void> NavibusPerfScenario::run(ScenarioLauncher& r) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (engine::os::Machine::is_headless() || !rs || !rs->is_gl()) {
        engine::log::report("navibus_perf : mesure avec rendu seulement (tools/gpu-distant.sh), rien à faire sans affichage");
        co_return;
    }
    engine::SceneTree& tree = *r.tree();
    const engine::ObjectRef<FerryNetwork> network(tree.first_in_group<FerryNetwork>(FerryNetwork::GROUP));
    if (!r._check(static_cast<bool>(network), "réseau des bateaux")) co_return;
    co_await r._wait_until([network] { return !network || network->ready_all; }, READY_WAIT);
    if (!network || !r._check(!network->boats.empty(), "bateaux posés")) co_return;
    if (auto* clock = tree.first_in_group<WorldClock>(WorldClock::GROUP)) clock->set_time_speed(0.0);
    const engine::ObjectRef<FerryVehicle> boat(network->boats.front());
    if (network->routes.empty()) co_return r._fail("bateaux posés");
    // The dock time must outlast the whole run, as the hull transform below is read only once: the
    // fixed waits add up to 6 + 3 * (3 + 8 * (1 + 1.5)) = 75 s, well under 3600 s.
    boat->start_on(network->routes.front(), DOCKED);
    const engine::Transform3D hull = boat->part_transform(0);
    const float side = static_cast<float>(boat->platform_side(0));
    if (!co_await r._wait_area({hull.origin.x, hull.origin.z}, AREA, "ponton du premier arrêt")) co_return;
    if (!network || !boat) co_return r._fail("réseau des bateaux disparu");
    const engine::ObjectRef<Player> player(tree.first_in_group<Player>(Player::GROUP));
    if (player) {
        player->set_global_position(hull.xform({6.0f * side, 2.5f, 4.0f}));
        player->set_velocity(glm::vec3(0.0f));
    }

    const engine::render::ViewportId viewport = rs->main_viewport();
    rs->viewport_set_measure_render_time(viewport, true);
    // Kept so that the view can be handed back at the end.
    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::render::CameraSettings settings;
    settings.far = CAMERA_FAR;
    engine::ObjectRef<engine::Camera3D> camera(tree.root()->emplace_child<engine::Camera3D>("CameraNavibus", settings));
    co_await r._wait_sim(WARM_UP);
    Side total_a, total_b;
    for (const Viewpoint& v : VIEWS) {
        if (!camera || !network) break;
        // With a side of -1 the quay eye goes from x = 22 to x = -22, which keeps it on the
        // pontoon's side of the hull.
        const glm::vec3 eye = v.sided ? glm::vec3(v.eye.x * side, v.eye.y, v.eye.z) : v.eye;
        camera->set_global_transform(engine::Transform3D::looking_at(hull.xform(eye), hull.xform(v.target)));
        camera->make_current();
        co_await r._wait_sim(VIEW_SETTLE);
        Side a, b;
        for (int k = 0; k < TURNS; ++k) {
            if (!network) break;
            r._progress(engine::format("navibus_perf %s %d", v.name, k));
            // Even turns show the network and odd ones hide it, four measurements each;
            // alternating spreads a slow drift of the machine over both sides.
            const bool on = k % 2 == 0;
            network->set_enabled(on);
            co_await r._wait_sim(SETTLE);
            const Side s = co_await measure(r, viewport, MEASURE);
            (on ? a : b).add(s);
        }
        // Sums are added, not means, so each measurement weighs the same in the total.
        total_a.add(a);
        total_b.add(b);
        engine::log::report(engine::format("PERF_AB navibus %s : %s", v.name, comparison(a, b).c_str()));
        // The last turn leaves the network hidden; it must be back before the picture is taken.
        if (network) network->set_enabled(true);
        std::string shot = engine::format("navibus_perf_%s", v.name);
        co_await r._capture(std::move(shot));
    }
    const SettingsManager* s = SettingsManager::instance();
    engine::log::report(engine::format("PERF_AB navibus total (qualité %s) : %s", s ? s->graphics_quality.c_str() : "moyen",
                                       comparison(total_a, total_b).c_str()));
    if (camera) camera->queue_free();
    if (shown) shown->make_current();
}

}  // namespace game
