/*
 * Averages the main view's GPU time over windows of about a second and turns runs of slow or fast
 * windows into a new 3D scale. _process gathers settings and timing for frame, which fills the
 * window and hands its mean to feed; feed asks next_scale for a target and applies it once enough
 * windows agree. The scale lives in GraphicsQuality and is read back from there for each decision.
 * When adaptation is ruled out, frame calls reset to return to full scale.
 */
#include "src/temps/dynamic_resolution.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"

namespace game {
namespace {

// To the nearest multiple of STEP, so that the scale walks 1.0, 0.95, 0.9, ...
double on_steps(double scale) { return std::round(scale / DynamicResolution::STEP) * DynamicResolution::STEP; }

// Steps such as 19 × 0.05 do not come out exactly as 0.95, so scales closer than this count as
// equal.
constexpr double TOLERANCE = 1e-6;
// A window's mean is a sum divided: a steady 29.4 ms comes out an ulp above or below. The
// thresholds are "over" and "under", so a mean on one of them by rounding counts as on it.
constexpr double MS_TOLERANCE = 1e-9;

QualityView main_view() {
    engine::render::RenderServer* server = engine::World3D::current().render;
    return server ? QualityView{server, server->main_viewport()} : QualityView{};
}

}  // namespace

// The order sets the priority: the fixed options beat "--resolution-auto", which in turn beats the
// headless, scenario and capture exclusions.
bool DynamicResolution::wanted(const engine::os::UserArgs& args, bool headless) {
    if (args.has_flag("--resolution-fixe") || args.has_flag("--rendu-reference")) return false;
    if (args.has_flag("--resolution-auto")) return true;
    if (headless) return false;
    return !args.starts_with_any("--scenario") && !args.starts_with_any("--capture");
}

bool DynamicResolution::applies(std::string_view preset, bool performance, std::string_view method) {
    if (performance || method == GraphicsQuality::COMPATIBILITY_METHOD) return false;
    return GraphicsQuality::number(preset, "scale") >= 1.0;
}

// Times from LOW_MS to HIGH_MS keep the scale, so it does not swing back and forth. From 1.0, 25
// ms gives 0.95 and 30 ms gives 0.9; from 0.95, 10 ms gives 1.0.
double DynamicResolution::next_scale(double scale, double gpu_ms, double floor_scale) {
    const double floor = std::clamp(floor_scale, MIN_SCALE, 1.0);
    if (gpu_ms > HIGH_MS + MS_TOLERANCE) {
        const int steps = gpu_ms > TWO_STEPS_MS + MS_TOLERANCE ? 2 : 1;
        return std::max(on_steps(scale - STEP * steps), floor);
    }
    if (gpu_ms < LOW_MS - MS_TOLERANCE) return std::min(on_steps(scale + STEP), 1.0);
    return scale;
}

void DynamicResolution::configure(const engine::os::UserArgs& args, bool headless) {
    enabled_ = wanted(args, headless);
    // Replaces only the player's automatic choice: frame still tests enabled_ and applies.
    forced_ = args.has_flag("--resolution-auto");
}

void DynamicResolution::_ready() {
    set_name(std::string(NODE_NAME));
    configure(engine::os::UserArgs::current(), engine::os::Machine::is_headless());
    set_process_mode(engine::ProcessMode::always);
    const QualityView view = main_view();
    if (enabled_ && view.present()) view.server->viewport_set_measure_render_time(view.viewport, true);
    set_process(enabled_);
}

void DynamicResolution::_process(double) {
    const SettingsManager* settings = SettingsManager::instance();
    const QualityView view = main_view();
    Inputs in;
    in.service = settings != nullptr;
    if (settings) {
        in.automatic = settings->dynamic_resolution;
        in.preset = settings->graphics_quality;
        in.performance = settings->performance_mode;
        in.floor = settings->resolution_floor;
    }
    in.method = GraphicsQuality::rendering_method();
    const double gpu_ms = view.present() ? view.server->viewport_get_render_time_ms(view.viewport) : 0.0;
    // A window is a second of wall-clock time: the tree's delta is cut by what the physics-step
    // cap dropped, and on slow frames the windows would stretch.
    if (frame(gpu_ms, tree()->real_delta(), in)) GraphicsQuality::apply_performance(view, in.performance);
}

bool DynamicResolution::frame(double gpu_ms, double delta, const Inputs& in) {
    if (!enabled_) return false;
    if (!in.service || (!in.automatic && !forced_) || !applies(in.preset, in.performance, in.method)) {
        return reset();
    }
    // A frame without a measurement adds neither time nor count, so it cannot pull the mean down.
    if (gpu_ms <= 0.0) return false;
    sum_ms_ += gpu_ms;
    ++frames_;
    elapsed_ += delta;
    if (elapsed_ < WINDOW) return false;
    const double mean = sum_ms_ / frames_;
    // Cleared before feed so that the next window starts empty whatever is decided.
    clear_window();
    return feed(mean, in.floor);
}

bool DynamicResolution::feed(double gpu_ms, double floor_scale) {
    const double current = GraphicsQuality::dynamic_scale();
    // A floor raised above the current scale takes effect at the end of this window, without
    // waiting for a run of slow or fast ones.
    if (current < floor_scale - 0.001) return set_scale(floor_scale);
    const double target = next_scale(current, gpu_ms, floor_scale);
    // A window that does not ask for the same direction breaks the run. At the floor the target
    // equals the scale, so down_ stays at 0.
    down_ = target < current - TOLERANCE ? down_ + 1 : 0;
    up_ = target > current + TOLERANCE ? up_ + 1 : 0;
    if (down_ < WINDOWS_DOWN && up_ < WINDOWS_UP) return false;
    down_ = 0;
    up_ = 0;
    // The last window alone sets the size of the move: 25 ms then 30 ms takes 1.0 to 0.9.
    return set_scale(target);
}

bool DynamicResolution::reset() {
    clear_window();
    down_ = 0;
    up_ = 0;
    if (GraphicsQuality::dynamic_scale() == 1.0) return false;
    return set_scale(1.0);
}

bool DynamicResolution::set_scale(double scale) {
    // Only a real change is counted and logged, but the scale is written and true returned either
    // way.
    if (std::abs(scale - GraphicsQuality::dynamic_scale()) > TOLERANCE) {
        ++changes_;
        engine::log::report(
            engine::format("Résolution automatique : 3D à %.0f %% (changement n° %d)", scale * 100.0, changes_));
    }
    GraphicsQuality::set_dynamic_scale(scale);
    return true;
}

void DynamicResolution::clear_window() {
    sum_ms_ = 0.0;
    frames_ = 0;
    elapsed_ = 0.0;
}

}  // namespace game
