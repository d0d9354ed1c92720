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
};

}  // namespace game
