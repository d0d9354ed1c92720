#pragma once
// MenuTheme: the menus' shared theme, data/assets/ui/theme_menus.json (the pause menu, the
// profile chooser, the phone screens, the arrival card, the maps), read once; its default font
// and the text colours of its title and muted labels for the screens that draw by hand.

#include <memory>

#include "engine/ui/canvas_types.h"
#include "engine/ui/font.h"
#include "engine/ui/theme.h"

namespace game {

class MenuTheme {
public:
    static constexpr const char* PATH = "assets/ui/theme_menus.json";  // in the data folder

    [[nodiscard]] static const engine::ui::Font& font();
    // Read on first use; an unreadable file gives an empty theme (every control's fallbacks).
    [[nodiscard]] static const std::shared_ptr<const engine::ui::Theme>& theme();
    // "font_color" of the styles "TitleLabel" and "MutedLabel".
    [[nodiscard]] static engine::ui::Color title_label();
    [[nodiscard]] static engine::ui::Color muted_label();

    // The colours the phone's screens draw with by hand: text, muted text, the accent, the
    // panel and the cards, plain and chosen; each its default when the theme has none.
    struct PhoneLook {
        engine::ui::Color ink{0.96f, 0.96f, 0.94f, 1.0f};
        engine::ui::Color muted{0.68f, 0.70f, 0.72f, 1.0f};
        engine::ui::Color accent{0.95f, 0.76f, 0.31f, 1.0f};
        engine::ui::Color panel{0.063f, 0.078f, 0.094f, 0.72f};
        engine::ui::Color card{0.12f, 0.145f, 0.17f, 0.94f};
        engine::ui::Color card_sel{0.165f, 0.196f, 0.227f, 0.96f};
    };
    [[nodiscard]] static PhoneLook phone_look();
};

}  // namespace game
