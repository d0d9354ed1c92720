#pragma once
// KeyCapsules: the face and colours of the key-help capsules, which the HUD's small panels share.
// The key-help bar itself is not in the game yet: only its look is here.

#include "engine/ui/canvas_types.h"
#include "engine/ui/font.h"

namespace game {

class KeyCapsules {
public:
    // Barlow Condensed ExtraBold, in the data folder; the default UI font stands in when it is missing.
    static constexpr const char* FONT = "assets/fonts/BarlowCondensed-ExtraBold.ttf";
    static constexpr engine::ui::Color BG{0.075f, 0.082f, 0.096f, 0.8f};  // plate
    static constexpr engine::ui::Color INK{0.96f, 0.95f, 0.92f, 1.0f};    // text
    static constexpr engine::ui::Color ACCENT{0.96f, 0.76f, 0.19f, 1.0f}; // accent

    // The face, loaded on first use.
    [[nodiscard]] static const engine::ui::Font& font();
};

}  // namespace game
