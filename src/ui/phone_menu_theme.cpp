#include "src/ui/phone_menu_theme.h"

#include "engine/os/folders.h"
#include "engine/scene2d/canvas_item.h"

namespace game {

const engine::ui::Font& MenuTheme::font() { return engine::CanvasItem::default_font(); }

const std::shared_ptr<const engine::ui::Theme>& MenuTheme::theme() {
    static const std::shared_ptr<const engine::ui::Theme> theme =
        engine::ui::Theme::load((engine::os::Folders::data_dir() / PATH).string());
    return theme;
}

engine::ui::Color MenuTheme::title_label() {
    return theme()->color("TitleLabel", "Label", "font_color", {0.96f, 0.96f, 0.94f, 1.0f});
}

engine::ui::Color MenuTheme::muted_label() {
    return theme()->color("MutedLabel", "Label", "font_color", {0.68f, 0.70f, 0.72f, 1.0f});
}

}  // namespace game
