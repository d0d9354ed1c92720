#include "src/systems/furniture_quality.h"

#include <cstdint>
#include <mutex>

#include "engine/jobs/main_thread.h"
#include "engine/os/user_args.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"

namespace game {

namespace {

struct State {
    std::mutex lock;
    std::string forced;
    std::string remembered;  // the settings' preset, once found
    uint64_t watched = 0;    // instance id of the settings service whose changes are heard
};

State& state() {
    static State s;
    return s;
}

// On the main thread, the first look at a settings service takes its preset and hears its
// changes from then on, so that a preset chosen while playing reaches every reader, worker
// threads included.
void watch_settings() {
    if (!engine::jobs::is_main_thread()) return;
    SettingsManager* settings = SettingsManager::instance();
    if (!settings) return;
    const uint64_t id = settings->instance_id();
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        if (s.watched == id) return;
        s.watched = id;
        s.remembered = settings->graphics_quality;
    }
    // The service owns the signal: the callback never outlives it.
    settings->settings_changed.connect(settings, [settings, id] {
        State& st = state();
        std::lock_guard guard(st.lock);
        if (st.watched == id) st.remembered = settings->graphics_quality;
    });
}

}  // namespace

std::string FurnitureQuality::preset() {
    watch_settings();
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!s.forced.empty()) return s.forced;
    // The command line is read exactly as the settings service reads it, so that the world
    // content and the graphics never disagree on the preset.
    if (std::string q = GraphicsQuality::from_args(engine::os::UserArgs::current()); !q.empty()) return q;
    if (s.remembered.empty()) {
        if (const SettingsManager* settings = SettingsManager::instance()) s.remembered = settings->graphics_quality;
    }
    return s.remembered;
}

void FurnitureQuality::set_override(std::string_view preset) {
    std::lock_guard guard(state().lock);
    state().forced = std::string(preset);
}

void FurnitureQuality::clear() {
    std::lock_guard guard(state().lock);
    state().forced.clear();
    state().remembered.clear();
    state().watched = 0;
}

double FurnitureQuality::range_scale_of(std::string_view preset) {
    if (preset == "mobile" || preset == "tres_bas") return 0.5;
    if (preset == "bas") return 0.7;
    if (preset == "eleve") return 1.15;
    if (preset == "ultra") return 1.6;
    return 1.0;
}

}  // namespace game
