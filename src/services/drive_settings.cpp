/*
 * Keeps one set of driving options behind static methods. Loading and changing both pass the aids
 * through the same check, so a stored value is one of the listed names. Of these methods, only
 * change() asks for a save.
 */
#include "src/services/drive_settings.h"

#include <algorithm>

#include "src/services/settings_manager.h"
#include "src/services/stored_values.h"

namespace game {
namespace {

struct Options {
    std::string aids{DriveSettings::ARCADE};
    bool rumble = true;
};

Options& options() {
    static Options o;
    return o;
}

// Gives an owned copy, so the option does not depend on the caller's text staying alive.
std::string valid_aids(std::string_view aids) {
    const auto& all = DriveSettings::AIDS;
    return std::string(std::find(all.begin(), all.end(), aids) != all.end() ? aids : DriveSettings::ARCADE);
}

}  // namespace

void DriveSettings::load_from(const engine::io::ConfigFile& config) {
    Options& o = options();
    o.aids = valid_aids(stored_text(config, SECTION, "aides", ARCADE));
    o.rumble = stored_bool(config, SECTION, "vibrations", true);
}

void DriveSettings::store_to(engine::io::ConfigFile& config) {
    const Options& o = options();
    config.set(SECTION, "aides", o.aids);
    config.set(SECTION, "vibrations", o.rumble);
}

void DriveSettings::change(std::string_view new_aids, bool new_rumble) {
    Options& o = options();
    o.aids = valid_aids(new_aids);
    o.rumble = new_rumble;
    // Comes after both assignments so that the save can see them. Without a manager the values
    // still change, unsaved.
    if (SettingsManager* settings = SettingsManager::instance()) settings->save_settings();
}

const std::string& DriveSettings::aids() { return options().aids; }
bool DriveSettings::rumble() { return options().rumble; }
void DriveSettings::reset() { options() = Options{}; }

}  // namespace game
