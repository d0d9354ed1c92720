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

std::map<std::string, AbFunction, std::less<>>& table() {
    static std::map<std::string, AbFunction, std::less<>> measures;
    return measures;
}

struct Sums {
    double gpu = 0.0;  // ms, mean per drawn frame, summed over rounds
    double fps = 0.0;  // summed over rounds
    int rounds = 0;

    [[nodiscard]] double mean_gpu() const { return rounds > 0 ? gpu / rounds : 0.0; }
    [[nodiscard]] double mean_fps() const { return rounds > 0 ? fps / rounds : 0.0; }
};

std::string ab_line(const Sums& a, const Sums& b) {
    const double gap = b.mean_fps() > 0.0 ? (a.mean_fps() - b.mean_fps()) / b.mean_fps() * 100.0 : 0.0;
    return engine::format("A gpu=%.2fms fps=%.1f | B gpu=%.2fms fps=%.1f | écart fps %+.1f %%", a.mean_gpu(), a.mean_fps(),
                          b.mean_gpu(), b.mean_fps(), gap);
}

std::string quality() {
    const SettingsManager* settings = SettingsManager::instance();
    return settings ? settings->graphics_quality : std::string("moyen");
}

// The mean render time per drawn frame and the drawn frames per second over `seconds` of game time.
engine::Task<std::pair<double, double>> sample(ScenarioLauncher& r, engine::render::ViewportId viewport, double seconds) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return std::pair<double, double>{0.0, 0.0};
    const int64_t start = engine::os::Clock::now_usec();
    const double game_start = r._sim_time();
    uint64_t seen = rs->frames_drawn();
    int drawn = 0;
    double gpu = 0.0;
    while (r._sim_time() - game_start < seconds) {
        co_await engine::next_frame();
        if (!r.tree()) co_return std::pair<double, double>{0.0, 0.0};
        if (rs->frames_drawn() == seen) continue;
        seen = rs->frames_drawn();
        gpu += rs->viewport_get_render_time_ms(viewport);
        ++drawn;
    }
    const double elapsed = static_cast<double>(engine::os::Clock::now_usec() - start) / 1e6;
    co_return std::pair<double, double>{gpu / std::max(drawn, 1), elapsed > 0.0 ? drawn / elapsed : 0.0};
}

}  // namespace

engine::Task<void> AbMeasure::measure(ScenarioLauncher& r, engine::Camera3D& camera, engine::render::ViewportId viewport,
                                      std::vector<AbView> views, std::string label, std::function<void(bool)> toggle) {
    engine::ObjectRef<engine::Camera3D> cam(&camera);
    Sums total_a, total_b;
    for (const AbView& view : views) {
        if (!cam) co_return;
        engine::render::CameraSettings settings = cam->settings();
        settings.near = CAMERA_NEAR;
        cam->set_settings(settings);
        cam->set_global_transform(view.camera);
        cam->make_current();
        co_await r._wait_sim(SETTLE);
        Sums a, b;
        for (int round = 0; round < ROUNDS; ++round) {
            const bool on = round % 2 == 0;
            r._progress(engine::format("perf_ab %s %s %d", label.c_str(), view.name.c_str(), round));
            toggle(on);
            co_await r._wait_sim(ROUND_WAIT);
            const auto [gpu, fps] = co_await sample(r, viewport, SAMPLE);
            Sums& s = on ? a : b;
            s.gpu += gpu;
            s.fps += fps;
            ++s.rounds;
        }
        engine::log::report(engine::format("PERF_AB %s %s : %s", label.c_str(), view.name.c_str(), ab_line(a, b).c_str()));
        total_a.gpu += a.mean_gpu();
        total_a.fps += a.mean_fps();
        ++total_a.rounds;
        total_b.gpu += b.mean_gpu();
        total_b.fps += b.mean_fps();
        ++total_b.rounds;
        toggle(true);
        co_await r._capture(engine::format("perf_ab_%s_%s", label.c_str(), view.name.c_str()));
    }
    engine::log::report(
        engine::format("PERF_AB %s total (qualité %s) : %s", label.c_str(), quality().c_str(), ab_line(total_a, total_b).c_str()));
}

void AbMeasure::add(std::string name, AbFunction fn) { table()[std::move(name)] = std::move(fn); }

engine::Task<void> AbMeasure::run(ScenarioLauncher& r) {
    const std::string list = ScenarioLauncher::_user_arg(OPTION);
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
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
