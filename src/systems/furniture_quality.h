#pragma once
// FurnitureQuality: the quality preset that sizes the world content (map window, furniture
// ranges): a preset forced by the game, else the preset the command line forces (read as the
// settings service reads it: the first "--quality=" that names a preset, or the reference
// preset), else the settings service's graphics quality, followed as it changes. Street
// dressing reads its ranges from it when that area lands. Safe on any thread.

#include <string>
#include <string_view>

namespace game {

class FurnitureQuality {
public:
    // "" when nothing is known yet (no override, no argument, no settings service).
    [[nodiscard]] static std::string preset();
    static void set_override(std::string_view preset);
    // How far a preset carries the world content's visibility distances: 0.5 on phone-class
    // presets, 0.7 "bas", 1.0 "moyen", 1.15 "eleve", 1.6 "ultra"; the current preset's.
    [[nodiscard]] static double range_scale_of(std::string_view preset);
    [[nodiscard]] static double range_scale() { return range_scale_of(preset()); }
    static void clear();
};

}  // namespace game
