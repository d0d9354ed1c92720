#pragma once
// The rain's tables: the three drop styles by rain intensity and what each quality preset
// affords (drop counts, the roof height map, splashes, the veil, refraction, the far and near
// layers). Pure and class-level.

#include <array>
#include <string_view>

namespace game {

// How the drops of one style look: fall speed (m/s), streak length and width (m), opacity.
struct DropStyle {
    double speed = 0.0;
    double streak = 0.0;
    double width = 0.0;
    double opacity = 0.0;
};

struct RainLevel {
    std::string_view name;
    int heightfield = 0;  // cells a side of the roof height map; 0: none
    int splashes = 0;
    bool veil = false;
    bool refract = false;
    int far = 0;
    int near = 0;
};

class RainLevels {
public:
    static constexpr DropStyle BRUINE{6.0, 0.07, 0.007, 0.55};
    static constexpr DropStyle PLUIE{8.5, 0.17, 0.009, 0.7};
    static constexpr DropStyle AVERSE{9.5, 0.21, 0.012, 0.8};

    static constexpr std::array<RainLevel, 6> LEVELS = {{
        {"tres_bas", 0, 0, false, false, 0, 0},
        {"mobile", 256, 0, false, false, 0, 0},
        {"bas", 256, 0, false, false, 1200, 0},
        {"moyen", 256, 300, false, false, 3000, 40},
        {"eleve", 512, 500, true, true, 4000, 60},
        {"ultra", 512, 700, true, true, 5000, 60},
    }};

    // The level of a preset; "moyen"'s for a name the table lacks.
    [[nodiscard]] static const RainLevel& level(std::string_view preset);
    // The style for rain intensity k: "bruine" eased into "pluie" from 0.25 to 1.0, then
    // "pluie" into "averse" up to 1.6.
    [[nodiscard]] static DropStyle drop_style(double k);
};

}  // namespace game
