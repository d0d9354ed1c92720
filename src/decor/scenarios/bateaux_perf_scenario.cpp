/*
 * Measures the moored boats by switching their node on and off in front of a fixed camera and
 * timing a slice of frames after each switch. For each view, run places the camera, lets the scene
 * settle, alternates the two states and adds the samples to sums for the view and for the whole
 * run. Each wait hands control back to the engine, so nodes are held through ObjectRef and tested
 * again after the waits. The boats are shown again before the picture is taken, and the former
 * camera is made current at the end.
 */
#include "src/decor/scenarios/bateaux_perf_scenario.h"

#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/moored_boats.h"
#include "src/essais/ab_measure.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/water_scenario.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"
#include "src/systems/world_json.h"
#include "src/world/viewpoints_data.h"

namespace game {

namespace {

// The last drawn frame's draw calls and primitives.
struct Drawn {
    int calls = 0;
    int triangles = 0;
};

// One 1.5 s slice: the mean render time and rate of the frames drawn, and the last frame's counts.
engine::Task<AbSample> slice(ScenarioLauncher& r, engine::render::ViewportId viewport, Drawn& last) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return AbSample{};
    // The counter tells a newly drawn frame from a mere turn of the loop, so no frame's render
    // time is added twice.
    uint64_t seen = rs->frames_drawn();
    const uint64_t first = seen;
    const double start = r._sim_time();
    // The slice lasts a fixed simulated time, but the frame rate is taken over real time, which
    // may run at another pace.
    const int64_t wall = engine::os::Clock::now_usec();
    double gpu = 0.0;
    int measured = 0;
    while (r._sim_time() - start < BateauxPerfScenario::MEASURE_S) {
        co_await engine::next_frame();
        // The renderer is fetched again after each wait, since it may have gone while the task was
        // suspended.
        rs = engine::World3D::current().render;
        if (!rs) co_return AbSample{};
        if (rs->frames_drawn() == seen) continue;
        seen = rs->frames_drawn();
        gpu += rs->viewport_get_render_time_ms(viewport);
        // One turn adds one reading even if several frames went by: a counter going from 100 to
        // 102 adds 1 to measured but 2 to the frames behind the rate.
        ++measured;
        const engine::render::RenderStats stats = rs->viewport_get_stats(viewport);
        last.calls = static_cast<int>(stats.visible.draw_calls + stats.shadow.draw_calls);
        last.triangles = static_cast<int>(stats.visible.primitives + stats.shadow.primitives);
    }
    const double seconds = static_cast<double>(engine::os::Clock::now_usec() - wall) / 1e6;
    co_return ab_sample(gpu, measured, seen - first, seconds);
}

std::string gap(const AbSums& a, const AbSums& b) {
    // Without a usable rate for B the ratio would divide by zero. Otherwise 60 fps with the boats
    // against 75 without gives -20.0 %.
    if (b.samples == 0 || b.mean_fps() <= 0.0) return "écart fps n/d";
    return engine::format("écart fps %+.1f %%", 100.0 * (a.mean_fps() / b.mean_fps() - 1.0));
}

std::string quality() {
    const SettingsManager* settings = SettingsManager::instance();
    return settings ? settings->graphics_quality : std::string("moyen");
}

}  // namespace

engine::Task<void> BateauxPerfScenario::run(ScenarioLauncher& r) {
    engine::SceneTree* tree = r.tree();
    // Without boats A and B would show the same scene, so the scenario stops here.
    engine::ObjectRef<MooredBoats> boats(tree ? dynamic_cast<MooredBoats*>(tree->root()->find_child(MooredBoats::NAME, true)) : nullptr);
    if (!r._check(boats && boats->set_count() > 0, "bateaux amarrés construits")) co_return;
    // The world clock is stopped so that its time does not move on between the passes being
    // compared.
    if (auto* clock = tree->first_in_group<WorldClock>(WorldClock::GROUP)) clock->freeze();
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return r._fail("bateaux_perf : aucun rendu");
    const engine::render::ViewportId viewport = rs->main_viewport();
    // Render time is asked for here, before the first slice reads it.
    rs->viewport_set_measure_render_time(viewport, true);
    // Taken before the scenario's own camera becomes current, so that the view can be handed back
    // at the end.
    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::render::CameraSettings settings;
    settings.far = CAMERA_FAR;
    engine::ObjectRef<engine::Camera3D> camera(tree->root()->emplace_child<engine::Camera3D>("CameraBateaux", settings));
    AbSums total_a;
    AbSums total_b;
    for (const std::string_view view_id : VIEWS) {
        const std::string id(view_id);
        const engine::io::Json* view = ViewpointsData::find(view_id);
        // An unknown view is recorded by the check and skipped; the others are still measured.
        if (!r._check(view != nullptr, engine::format("%s : point de vue connu", id.c_str()))) continue;
        const glm::dvec2 xz = TerrainManager::gps_to_world(number_or(*view, "lon", 0.0), number_or(*view, "lat", 0.0));
        // The runner's wait records its own check of the area; the measure goes on regardless.
        const bool loaded = co_await r._wait_area(xz, AREA_M, id);
        (void)loaded;
        if (!camera || !boats || !r.tree()) co_return;
        double base = SurfaceHeight::at(xz);
        // A view marked "eau" counts its height from the water level; without water zones it keeps
        // the surface height.
        if (view->value("eau", false)) {
            if (const WaterZones* zones = WaterZones::find(*r.tree())) base = zones->map().water_level_at({xz.x, 0.0, xz.y});
        }
        const glm::vec3 eye(static_cast<float>(xz.x), static_cast<float>(base + number_or(*view, "alt", 0.0)), static_cast<float>(xz.y));
        engine::render::CameraSettings s = camera->settings();
        s.fov = static_cast<float>(number_or(*view, "fov", 75.0));
        camera->set_settings(s);
        camera->set_global_transform(WaterScenario::view_transform(eye, number_or(*view, "yaw", 0.0), number_or(*view, "pitch", 0.0)));
        camera->make_current();
        co_await r._wait_sim(SETTLE_S);
        if (!camera || !boats) co_return;
        // The boats' detail is set for the new camera position before the first pass, so the
        // passes measure the detail that belongs to this view.
        boats->update_detail(camera->global_position());
        AbSums a;
        AbSums b;
        Drawn drawn[2];
        for (int k = 0; k < PASSES; ++k) {
            if (!boats) co_return;
            // Even passes show the boats and odd ones hide them: 8 passes give 4 of each,
            // interleaved so that a slow drift in speed weighs on both.
            const bool on = k % 2 == 0;
            r._progress(engine::format("bateaux_perf %s %d", id.c_str(), k));
            boats->set_visible(on);
            // The second after each switch is left out of the slice, so the change itself is not
            // measured.
            co_await r._wait_sim(SWITCH_S);
            // Each slice overwrites the counts of its state, so the report shows the last frame of
            // the last A and B slices, while times and rates gather over the passes.
            const AbSample sample = co_await slice(r, viewport, drawn[on ? 0 : 1]);
            (on ? a : b).add_sample(sample.gpu, sample.fps);
        }
        if (!boats) co_return;
        // The last pass, k = 7, leaves the boats hidden; they must be back for the capture and the
        // next view.
        boats->set_visible(true);
        total_a.add(a);
        total_b.add(b);
        engine::log::report(engine::format(
            "BATEAUX_PERF %s : A (bateaux) gpu=%.2fms fps=%.1f appels=%d triangles=%d | B (sans) gpu=%.2fms fps=%.1f appels=%d "
            "triangles=%d | %s | %d bateaux au détail 0",
            id.c_str(), a.mean_gpu(), a.mean_fps(), drawn[0].calls, drawn[0].triangles, b.mean_gpu(), b.mean_fps(), drawn[1].calls,
            drawn[1].triangles, gap(a, b).c_str(), boats->near_count()));
        // Nothing drawn with the boats shown measures nothing: that fails too.
        r._check(drawn[0].calls > 0 && drawn[0].calls - drawn[1].calls <= MAX_EXTRA_CALLS,
                 engine::format("%s : %d appels de dessin pour les bateaux (60 au plus)", id.c_str(), drawn[0].calls - drawn[1].calls));
        co_await r._capture("bateaux_perf_" + id);
    }
    engine::log::report(engine::format("BATEAUX_PERF total (qualité %s) : %s", quality().c_str(), ab_comparison(total_a, total_b).c_str()));
    if (camera) camera->queue_free();
    if (shown) shown->make_current();
}

}  // namespace game
