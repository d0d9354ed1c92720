#pragma once
// SpeedometerArt: how each part of the speedometer is drawn on a canvas, for a dial of radius R
// and a night factor n (0 by day, 1 by night): the face with its scale, the needle pointing along
// +x about its pivot, the "50" limit sign, the rev counter and the live readout (speed, gear,
// headlight tell-tale). Texts use the default UI font's bold face, centred on their anchors.

#include <string_view>

#include <glm/vec2.hpp>

#include "engine/ui/canvas.h"

namespace game {

class SpeedometerArt {
public:
    using Color = engine::ui::Color;
    static constexpr Color BG_DAY{0.075f, 0.082f, 0.096f, 0.78f};
    static constexpr Color BG_NIGHT{0.035f, 0.038f, 0.045f, 0.86f};
    static constexpr Color INK_DAY{0.94f, 0.93f, 0.9f, 1.0f};
    static constexpr Color INK_NIGHT{1.0f, 0.9f, 0.74f, 1.0f};
    static constexpr Color GLOW{1.0f, 0.62f, 0.22f, 1.0f};
    static constexpr Color NEEDLE{1.0f, 0.32f, 0.12f, 1.0f};
    static constexpr Color AMBER{0.96f, 0.76f, 0.19f, 1.0f};
    static constexpr Color TACH_ON{0.94f, 0.93f, 0.9f, 0.9f};
    static constexpr Color TACH_RED{1.0f, 0.22f, 0.15f, 1.0f};
    static constexpr Color HEADLIGHT_ON{0.36f, 0.86f, 0.46f, 1.0f};
    static constexpr Color RIM_DAY{0.75f, 0.78f, 0.82f, 0.85f};
    static constexpr Color RIM_NIGHT{0.5f, 0.42f, 0.34f, 0.9f};
    static constexpr int RIM_POINTS = 96;

    // The day colour blended towards the night one by n, clamped to 0..1.
    [[nodiscard]] static Color tint(Color day, Color night, double n);
    [[nodiscard]] static Color ink(double n, float alpha = 1.0f);

    // The face about its centre c: disc, rim, night glow, ticks, numbers, "km/h", the gear box.
    static void face(engine::ui::Canvas& canvas, glm::vec2 c, float R, double n, bool gear_box);
    // The needle pointing along +x, its pivot at `pivot`.
    static void needle(engine::ui::Canvas& canvas, glm::vec2 pivot, float R, double n);
    // The limit sign of radius r about its centre.
    static void limit_sign(engine::ui::Canvas& canvas, glm::vec2 centre, float r, double n);
    // The rev counter's segments about the dial's centre c; those from index `lit` on are dim.
    static void tach(engine::ui::Canvas& canvas, glm::vec2 c, float R, double n, int lit);
    // The speed, the headlight tell-tale and the gear (nothing for an empty gear).
    static void readout(engine::ui::Canvas& canvas, glm::vec2 c, float R, double n, int kmh, std::string_view gear,
                        bool limit_on, bool headlights);
    // The text's centre at `anchor`: shifted left by half its width, baseline 0.36 × size below.
    static void centred_text(engine::ui::Canvas& canvas, glm::vec2 anchor, std::string_view text, float size, Color color);
};

}  // namespace game
