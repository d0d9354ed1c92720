#pragma once
// MenuTheme: what the full-screen menus and maps take of the menu theme: its default font and
// the text colours of its title and muted labels. The theme's own asset is not built yet: the
// default interface font and these two colours stand in for it.

#include "engine/ui/canvas_types.h"
#include "engine/ui/font.h"

namespace game {

class MenuTheme {
public:
    static constexpr engine::ui::Color TITLE_LABEL{0.96f, 0.96f, 0.94f, 1.0f};  // "TitleLabel" font_color
    static constexpr engine::ui::Color MUTED_LABEL{0.68f, 0.70f, 0.72f, 1.0f};  // "MutedLabel" font_color

    [[nodiscard]] static const engine::ui::Font& font();
};

}  // namespace game
