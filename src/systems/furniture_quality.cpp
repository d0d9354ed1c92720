#include "src/systems/furniture_quality.h"

#include <mutex>

#include "engine/os/user_args.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"

namespace game {

namespace {

struct State {
    std::mutex lock;
    std::string forced;
    std::string remembered;  // the settings' preset, once found
};

State& state() {
    static State s;
    return s;
}

}  // namespace

std::string FurnitureQuality::preset() {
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
}

}  // namespace game
