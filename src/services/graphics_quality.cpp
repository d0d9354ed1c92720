#include "src/services/graphics_quality.h"

#include <algorithm>

#include "engine/os/machine.h"

namespace game {
namespace {

template <size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr std::string_view QUALITY_OPTION = "--quality=";

}  // namespace

bool GraphicsQuality::is_preset(std::string_view name) { return listed(PRESETS, name); }
bool GraphicsQuality::is_aa_mode(std::string_view name) { return listed(AA_MODES, name); }
bool GraphicsQuality::is_upscaler(std::string_view name) { return listed(UPSCALERS, name); }

std::string GraphicsQuality::detect_for_this_machine() {
    if (engine::os::Machine::is_headless()) return std::string(DEFAULT);
    if (engine::os::Machine::is_mobile()) return "mobile";
    // Choosing by the adapter is the quality area's work; until it lands every desktop starts
    // on the middle preset.
    return std::string(DEFAULT);
}

std::string GraphicsQuality::from_args(const engine::os::UserArgs& args) {
    for (const std::string& arg : args.all()) {
        if (!arg.starts_with(QUALITY_OPTION)) continue;
        const std::string_view value = std::string_view(arg).substr(QUALITY_OPTION.size());
        if (is_preset(value)) return std::string(value);
    }
    if (args.has_flag("--rendu-reference")) return std::string(REFERENCE);
    return {};
}

}  // namespace game
