/*
 * Keeps the gamepad options in one static record, filled from the settings file or by change().
 * Both ways check the use and clamp the scale before storing them, so readers need no checks of
 * their own. Both then call PadBindings::follow_setting(), which reads enabled() back from this
 * record, so the record must be updated first.
 */
#include "src/services/pad_settings.h"

#include <algorithm>

#include "src/services/pad_bindings.h"
#include "src/services/settings_manager.h"

namespace game {
namespace {

struct Options {
    std::string use{PadSettings::AUTO};
    double look_scale = 1.0;
    bool invert_y = false;
};

Options& options() {
    static Options o;
    return o;
}

std::string valid_use(std::string_view use) {
    const auto& uses = PadSettings::USES;
    // The match is exact: "Oui" or an empty text gives AUTO.
    return std::string(std::find(uses.begin(), uses.end(), use) != uses.end() ? use : PadSettings::AUTO);
}

}  // namespace

void PadSettings::load_from(const engine::io::ConfigFile& config) {
    Options& o = options();
    o.use = valid_use(stored_text(config, SECTION, "use", AUTO));
    o.look_scale = SCALE_RANGE.clamp(stored_real(config, SECTION, "look_scale", 1.0));
    o.invert_y = stored_bool(config, SECTION, "invert_y", false);
    PadBindings::follow_setting();
}

void PadSettings::store_to(engine::io::ConfigFile& config) {
    const Options& o = options();
    config.set(SECTION, "use", o.use);
    config.set(SECTION, "look_scale", o.look_scale);
    config.set(SECTION, "invert_y", o.invert_y);
}

void PadSettings::change(std::string_view new_use, double scale, bool invert) {
    Options& o = options();
    o.use = valid_use(new_use);
    o.look_scale = SCALE_RANGE.clamp(scale);
    o.invert_y = invert;
    PadBindings::follow_setting();
    // Without a settings manager the change still applies to this run but is not saved here.
    if (SettingsManager* settings = SettingsManager::instance()) settings->save_settings();
}

bool PadSettings::enabled() { return options().use != OFF; }
const std::string& PadSettings::use() { return options().use; }
double PadSettings::look_scale() { return options().look_scale; }
bool PadSettings::invert_y() { return options().invert_y; }
// Only the record is reset; the bindings stay as they are until follow_setting() or
// PadBindings::apply() runs again.
void PadSettings::reset() { options() = Options{}; }

}  // namespace game
