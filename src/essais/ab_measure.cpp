/*
 * Runs timed comparisons of a switchable rendering feature and reports what it costs. Measures are
 * registered by name in one table; the scenario splits the option's list, looks up each name in
 * order and gives its measure a temporary camera, then puts the earlier camera back. The shared
 * routine walks the views, alternates the toggle, and gathers samples into per-view sums that also
 * feed a total. Sampling is driven by coroutines resumed frame by frame, so objects held across a
 * wait can vanish in between. Render time has to be enabled on the viewport before sampling, which
 * the scenario does.
 */
#include "src/essais/ab_measure.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"

namespace game {

namespace {

// Built on the first call, so a measure can be registered at any moment, even while other static
// objects are still being initialised.
std::map<std::string, AbFunction, std::less<>>& table() {
    static std::map<std::string, AbFunction, std::less<>> measures;
    return measures;
}

std::string quality() {
    const SettingsManager* settings = SettingsManager::instance();
    return settings ? settings->graphics_quality : std::string("moyen");
}

// One sample: after each frame drawn in WINDOW seconds of wall clock, the viewport's render time.
engine::Task<AbSample> sample(ScenarioLauncher& r, engine::render::ViewportId viewport) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return AbSample{};
    const int64_t start = engine::os::Clock::now_usec();
    const uint64_t first = rs->frames_drawn();
    uint64_t seen = first;
    int drawn = 0;
    double gpu = 0.0;
    int64_t now = start;
    // 1.5 s is 1,500,000 µs. The loop stops on the first frame at or past that mark, so the real
    // length runs slightly over and is what the rate is divided by.
    while (now - start < static_cast<int64_t>(AbMeasure::WINDOW * 1e6)) {
        co_await engine::next_frame();
        if (!r.tree()) co_return AbSample{};
        now = engine::os::Clock::now_usec();
        // A resumption without a newly drawn frame is skipped; otherwise the same render time
        // would be added twice.
        if (rs->frames_drawn() == seen) continue;
        seen = rs->frames_drawn();
        gpu += rs->viewport_get_render_time_ms(viewport);
        ++drawn;
    }
    // The two counts can differ: if the counter jumps from 100 to 102 between resumptions, one
    // time was measured but two frames were drawn. The mean uses the first count, the rate the
    // second.
    co_return ab_sample(gpu, drawn, seen - first, static_cast<double>(now - start) / 1e6);
}

}  // namespace

std::string ab_comparison(const AbSums& a, const AbSums& b) {
    // Sums can stand in for means because both states have the same number of samples. Sums of 240
    // for A and 200 for B give 100 × (240 / 200 − 1), printed as +20.0 %.
    const std::string gap = b.fps > 0.0 ? engine::format("%+.1f %%", 100.0 * (a.fps / b.fps - 1.0)) : std::string("n/d");
    return engine::format("A gpu=%.2fms fps=%.1f | B gpu=%.2fms fps=%.1f | écart fps %s", a.mean_gpu(), a.mean_fps(), b.mean_gpu(),
                          b.mean_fps(), gap.c_str());
}

AbSample ab_sample(double gpu_sum, int measured, uint64_t drawn, double seconds) {
    // 180 ms over 90 measured frames is 2 ms; 90 frames drawn in 1.5 s is 60 per second. With no
    // frame measured the divisor becomes 1, so a zero sum stays 0.
    return {gpu_sum / std::max(measured, 1), seconds > 0.0 ? static_cast<double>(drawn) / seconds : 0.0};
}

engine::Task<void> AbMeasure::measure(ScenarioLauncher& r, engine::Camera3D& camera, engine::render::ViewportId viewport,
                                      std::vector<AbView> views, std::string label, std::function<void(bool)> toggle) {
    engine::ObjectRef<engine::Camera3D> cam(&camera);
    AbSums total_a, total_b;
    for (const AbView& view : views) {
        if (!cam) co_return;
        // Only the near distance is replaced; the far one stays as the caller set it.
        engine::render::CameraSettings settings = cam->settings();
        settings.near = CAMERA_NEAR;
        cam->set_settings(settings);
        cam->set_global_transform(view.camera);
        cam->make_current();
        co_await r._wait_sim(SETTLE);
        AbSums a, b;
        for (int k = 0; k < SAMPLES; ++k) {
            const bool on = k % 2 == 0;
            r._progress(engine::format("perf_ab %s %s %d", label.c_str(), view.name.c_str(), k));
            toggle(on);
            co_await r._wait_sim(SWITCH_WAIT);
            const AbSample s = co_await sample(r, viewport);
            (on ? a : b).add_sample(s.gpu, s.fps);
        }
        engine::log::report(engine::format("PERF_AB %s %s : %s", label.c_str(), view.name.c_str(), ab_comparison(a, b).c_str()));
        total_a.add(a);
        total_b.add(b);
        // The last sample is an odd one, so the toggle is off here. Switching it back on puts the
        // feature in the capture and leaves it on for whatever follows.
        toggle(true);
        co_await r._capture(engine::format("perf_ab_%s_%s", label.c_str(), view.name.c_str()));
    }
    engine::log::report(
        engine::format("PERF_AB %s total (qualité %s) : %s", label.c_str(), quality().c_str(), ab_comparison(total_a, total_b).c_str()));
}

void AbMeasure::add(std::string name, AbFunction fn) { table()[std::move(name)] = std::move(fn); }

engine::Task<void> AbMeasure::run(ScenarioLauncher& r) {
    const std::string list = ScenarioLauncher::_user_arg(OPTION);
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        // Empty items are dropped, so "a,,b" gives a and b. An empty list makes one pass, adds
        // nothing and ends.
        if (comma > from) names.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    std::string known;
    for (const auto& [name, fn] : table()) known += (known.empty() ? "" : ", ") + name;
    if (names.empty()) co_return r._fail(engine::format("aucune mesure %s (%s)", OPTION, known.c_str()));
    for (const std::string& name : names) {
        const auto it = table().find(name);
        if (!r._check(it != table().end(), engine::format("bascule --ab=%s connue (%s)", name.c_str(), known.c_str()))) co_return;
        engine::render::RenderServer* rs = engine::World3D::current().render;
        if (!rs) co_return r._fail("pas de rendu");
        if (auto* clock = r.tree()->first_in_group<WorldClock>(WorldClock::GROUP)) clock->freeze();
        const engine::render::ViewportId viewport = rs->main_viewport();
        rs->viewport_set_measure_render_time(viewport, true);
        engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
        engine::render::CameraSettings settings;
        settings.far = CAMERA_FAR;
        engine::ObjectRef<engine::Camera3D> camera(r.tree()->root()->emplace_child<engine::Camera3D>("CameraAB", settings));
        co_await it->second(r, *camera.get(), viewport);
        if (camera) camera->queue_free();
        if (shown) shown->make_current();
        co_await engine::next_frame();
    }
}

}  // namespace game
