/*
 * Feeds the duration of each processed frame into running sums and, once they cover a whole
 * period, logs them as one line and sets them back to zero. _process() works out the times,
 * frame() adds them up and tells when the period is over, and line() formats the sums without
 * changing them, so the line has to be made before reset(). The settings are read when the line is
 * made, so it names those of that moment, not of the whole period.
 */
#include "src/temps/fps_journal.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/services/settings_manager.h"

namespace game {

namespace {

std::string_view upscaler_name(Upscaler upscaler) {
    switch (upscaler) {
        case Upscaler::bilinear: return "bilinéaire";
        case Upscaler::fsr1: return "FSR 1";
        case Upscaler::fsr2: return "FSR 2";
    }
    return "?";
}

}  // namespace

FpsJournal::FpsJournal() : engine::Node(std::string(NODE_NAME)) {}

void FpsJournal::_enter_tree() {
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
    reset();
    // The tick counter may have moved while the node was out of the tree, so the first frame just
    // records it and takes no physics sample.
    ticks_known_ = false;
}

void FpsJournal::_process(double) {
    const engine::SceneTree& t = *tree();
    // The tree's delta is the frame's time less what the tick cap dropped, scaled.
    const double scale = t.get_time_scale();
    const double real = t.real_delta();
    // Dividing by the scale turns the tree's delta back into wall-clock seconds: at scale 0.5 a
    // real frame of 0.1 s with a delta of 0.04 lived 0.08 s and dropped 0.02. At scale 0 the
    // division is impossible and the frame counts as fully lived.
    const double lived = scale > 0.0 ? std::min(t.process_delta() / scale, real) : real;
    if (frame(real, lived, t.physics_tick_count(), t.last_physics_tick_ms())) {
        engine::log::report(line());
        reset();
    }
}

bool FpsJournal::frame(double delta, double lived, uint64_t ticks, double tick_ms) {
    elapsed_ += delta;
    dropped_ += std::max(0.0, delta - lived);
    ++frames_;
    const double ms = delta * 1000.0;
    worst_ms_ = std::max(worst_ms_, ms);
    if (ms > SLOW_MS) ++slow_;
    // One sample per frame that ran a tick, whatever the number of ticks.
    if (ticks_known_ && ticks != last_ticks_) {
        physics_sum_ms_ += tick_ms;
        ++physics_samples_;
    }
    last_ticks_ = ticks;
    ticks_known_ = true;
    // The period ends on a whole frame and the excess is not carried over: 29.9 s plus a 0.3 s
    // frame closes at 30.2 s.
    return elapsed_ >= PERIOD;
}

// Leaves last_ticks_ and ticks_known_ alone, so the first frame of the next period can still tell
// whether a tick ran.
void FpsJournal::reset() {
    elapsed_ = 0.0;
    frames_ = 0;
    slow_ = 0;
    worst_ms_ = 0.0;
    dropped_ = 0.0;
    physics_sum_ms_ = 0.0;
    physics_samples_ = 0;
}

std::string FpsJournal::line() const { return line(settings_in_force()); }

std::string FpsJournal::line(const Settings& s) const {
    // The floors under the divisors let a line be made straight after reset(): it then shows zeros
    // instead of dividing by zero.
    return engine::format(
        "Fluidité (%.0f s) : %.1f i/s, pire image %.0f ms, %d images lentes (> %.0f ms), physique %.1f ms par pas, "
        "qualité %s%s, %s, %s, %s, temps de jeu perdu %.1f s (%.0f %%)",
        elapsed_, frames_ / std::max(elapsed_, 0.001), worst_ms_, slow_, SLOW_MS,
        physics_sum_ms_ / std::max(physics_samples_, 1), std::string(s.preset).c_str(),
        s.performance ? " + mode performance" : "", s.render_text.c_str(),
        ("anticrénelage " + std::string(s.antialiasing)).c_str(), std::string(s.renderer).c_str(), dropped_,
        dropped_ * 100.0 / std::max(elapsed_, 0.001));
}

FpsJournal::Settings FpsJournal::settings_in_force() {
    Settings s;
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (const SettingsManager* settings = SettingsManager::instance()) {
        s.preset = settings->graphics_quality;
        s.performance = settings->performance_mode;
    }
    s.render_text = render_scale_text(server ? QualityView{server, server->main_viewport()} : QualityView{});
    s.antialiasing = antialiasing_name(GraphicsQuality::session_aa());
    s.renderer = GraphicsQuality::rendering_method();
    return s;
}

std::string FpsJournal::render_scale_text(double scale, Upscaler upscaler, bool automatic) {
    std::string text = engine::format("3D à %.0f %%", scale * 100.0);
    // For example 0.67 with fsr1 gives "3D à 67 % (FSR 1)", while 1.0 with bilinear names no
    // upscaler.
    if (scale < 1.0 || upscaler == Upscaler::fsr2) text += " (" + std::string(upscaler_name(upscaler)) + ")";
    if (automatic) text += ", résolution auto";
    return text;
}

std::string FpsJournal::render_scale_text(const QualityView& view) {
    if (!view.present()) return "3D ?";
    const SettingsManager* settings = SettingsManager::instance();
    const std::string_view preset = settings ? std::string_view(settings->graphics_quality) : GraphicsQuality::DEFAULT;
    // The upscaler the quality decided when it set the view's scale.
    const RenderScale decided =
        GraphicsQuality::render_scale(preset, settings && settings->performance_mode, GraphicsQuality::dynamic_scale(),
                                      settings ? std::string_view(settings->upscaler) : "",
                                      GraphicsQuality::is_integrated_gpu(), GraphicsQuality::rendering_method(),
                                      GraphicsQuality::reference_render());
    // The scale is read from the viewport, so it is the one in use, while the upscaler is worked
    // out again from the settings.
    return render_scale_text(view.server->viewport_get_render_scale(view.viewport), decided.upscaler,
                             settings && settings->dynamic_resolution);
}

std::string_view FpsJournal::antialiasing_name(std::string_view id) {
    if (id.empty()) return "aucun";
    const std::string_view name = GraphicsQuality::aa_name(id);
    // The empty id was handled above, so "aucun" here means an id without a name; "?" keeps it
    // apart from antialiasing that is off.
    return name == "aucun" ? "?" : name;
}

}  // namespace game
