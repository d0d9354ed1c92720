// The sky's cloud level by preset and renderer.

#include "src/temps/sky_clouds.h"

#include <algorithm>
#include <cmath>

#include "engine/os/user_args.h"
#include "src/services/graphics_quality.h"

namespace game {
namespace {

struct Switches {
    bool read = false;
    bool force_flat = false;
    std::optional<CloudLevel> conf_override;
};

// The arguments are read once, before a setter writes its value, so a later call does not undo
// set_force_flat().
Switches& switches() {
    static Switches s;
    if (!s.read) {
        s.read = true;
        s.force_flat = engine::os::UserArgs::current().has_flag("--nuages=plats");
    }
    return s;
}

}  // namespace

int SkyClouds::level(std::string_view preset, std::string_view method) {
    if (force_flat() || method == GraphicsQuality::COMPATIBILITY_METHOD) return 0;
    const double v = GraphicsQuality::number(preset, "cloud_volume");
    // Rounds to the nearest level, then clamps, which keeps the index within the four LEVELS: 1.4
    // gives 1, 1.5 gives 2 and 7 gives 3.
    return std::clamp(static_cast<int>(std::lround(v)), 0, 3);
}

void SkyClouds::apply(engine::render::SkySettings& sky, std::string_view preset, std::string_view method) {
    const Switches& s = switches();
    // Must come before level(), which compares the method by name.
    if (method.empty()) method = GraphicsQuality::rendering_method();
    CloudLevel entry = LEVELS[static_cast<size_t>(level(preset, method))];
    // Forced flat clouds win over the override.
    if (s.conf_override && !s.force_flat) entry = *s.conf_override;
    if (sky.clouds != entry.kind) sky.clouds = entry.kind;
    // The flat layer has no step values, so those already on the sky are left as they are.
    if (entry.has_steps) {
        sky.cloud_steps = entry.steps;
        sky.cloud_light_steps = entry.light_steps;
        sky.cloud_lod_bias = static_cast<float>(entry.lod_bias);
    }
}

bool SkyClouds::force_flat() { return switches().force_flat; }

void SkyClouds::set_force_flat(bool flat) { switches().force_flat = flat; }

void SkyClouds::set_conf_override(std::optional<CloudLevel> level) { switches().conf_override = level; }

void SkyClouds::reset() { switches() = Switches{}; }

}  // namespace game
