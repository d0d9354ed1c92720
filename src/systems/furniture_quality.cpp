/*
 * Chooses the table of content settings for the current graphics preset. `profile` asks `preset`
 * for the name and `base_of` for the table, and swaps in an adjusted copy when the near-tree
 * option is above 0. The preset comes from the override first, then the launch option, then the
 * settings. One mutex guards the shared state, and what is read from the settings and the
 * near-tree option is kept until `clear`.
 */
#include "src/systems/furniture_quality.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <mutex>

#include "engine/os/user_args.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"

namespace game {

namespace {

// `profile` finds a table here by address and uses its index for `adjusted`, so a table that
// `base_of` returns must be listed for the near-tree option to reach it.
constexpr std::array BASES = {&FurnitureQuality::DESKTOP, &FurnitureQuality::MOBILE, &FurnitureQuality::LOW,
                              &FurnitureQuality::HIGH, &FurnitureQuality::ULTRA};

struct State {
    std::mutex lock;
    std::string forced;
    std::string launch;  // the settings' preset, once read non-empty
    bool near_read = false;
    double near_trees = 0.0;
    // The adjusted copies, one per base table, made when the near-tree option is above 0.
    std::array<std::optional<ContentProfile>, BASES.size()> adjusted;
};

State& state() {
    static State s;
    return s;
}

// The first argument with the prefix decides: "40" after it gives 40, while "40m" or a non-finite
// value gives 0, which leaves the option off.
double read_near_trees(const engine::os::UserArgs& args) {
    for (const std::string& arg : args.all()) {
        if (!arg.starts_with(FurnitureQuality::NEAR_TREES_OPTION)) continue;
        const std::string_view text = std::string_view(arg).substr(FurnitureQuality::NEAR_TREES_OPTION.size());
        double value = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return 0.0;
        return value;
    }
    return 0.0;
}

}  // namespace

// An unknown key gives no value, so it cannot be taken for a setting of 0.
std::optional<double> ContentProfile::find(std::string_view key) const {
    if (key == "tree_near") return tree_near;
    if (key == "tree_mid") return tree_mid;
    if (key == "impostor_range") return impostor_range;
    if (key == "lamp_range") return lamp_range;
    if (key == "lights") return lights;
    if (key == "range_scale") return range_scale;
    if (key == "grass_radius") return grass_radius;
    if (key == "grass_spacing") return grass_spacing;
    if (key == "tree_cell") return tree_cell;
    if (key == "tree_mid_cell") return tree_mid_cell;
    if (key == "landmark_far_scale") return landmark_far_scale;
    return std::nullopt;
}

std::string FurnitureQuality::preset() {
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        if (!s.forced.empty()) return s.forced;
    }
    for (const std::string& arg : engine::os::UserArgs::current().all()) {
        if (arg.starts_with(QUALITY_OPTION)) return arg.substr(QUALITY_OPTION.size());
    }
    std::lock_guard guard(s.lock);
    if (!s.launch.empty()) return s.launch;
    // Once a non-empty name is kept, a later change in the settings is not seen until `clear`.
    if (const SettingsManager* settings = SettingsManager::instance()) s.launch = settings->graphics_quality;
    return s.launch;
}

// A name not listed here falls to DESKTOP.
const ContentProfile& FurnitureQuality::base_of(std::string_view preset) {
    if (std::ranges::find(GraphicsQuality::PHONE_LIKE, preset) != GraphicsQuality::PHONE_LIKE.end()) return MOBILE;
    if (preset == "bas") return LOW;
    if (preset == "eleve") return HIGH;
    if (preset == "ultra") return ULTRA;
    return DESKTOP;
}

const ContentProfile& FurnitureQuality::profile() {
    // `preset` takes the same mutex, which is not recursive, so it must run before the lock below.
    const ContentProfile& base = base_of(preset());
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!s.near_read) {
        s.near_trees = read_near_trees(engine::os::UserArgs::current());
        s.near_read = true;
    }
    if (!(s.near_trees > 0.0)) return base;
    for (size_t i = 0; i < BASES.size(); ++i) {
        if (BASES[i] != &base) continue;
        // Made once and then left alone, since callers use the reference after the lock is
        // released; `clear` ends its life.
        if (!s.adjusted[i]) {
            ContentProfile copy = base;
            copy.tree_near = s.near_trees;
            s.adjusted[i] = copy;
        }
        return *s.adjusted[i];
    }
    return base;
}

// An empty name lifts the override.
void FurnitureQuality::set_override(std::string_view preset) {
    std::lock_guard guard(state().lock);
    state().forced = std::string(preset);
}

void FurnitureQuality::clear() {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.forced.clear();
    s.launch.clear();
    s.near_read = false;
    s.near_trees = 0.0;
    for (auto& copy : s.adjusted) copy.reset();
}

}  // namespace game
