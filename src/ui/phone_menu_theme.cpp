/*
 * Reads the menus' theme once and answers colour lookups from it, each with a fallback for a style
 * the theme does not define.
 */
#include "src/ui/phone_menu_theme.h"

#include "engine/os/folders.h"
#include "engine/scene2d/canvas_item.h"

namespace game {

const engine::ui::Font& MenuTheme::font() { return engine::CanvasItem::default_font(); }

const std::shared_ptr<const engine::ui::Theme>& MenuTheme::theme() {
    // The first call loads the file and later ones share the result, so an edit to the file shows
    // only after a restart.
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

MenuTheme::PhoneLook MenuTheme::phone_look() {
    PhoneLook l;
    const auto& t = theme();
    l.ink = title_label();
    l.muted = muted_label();
    // The default already in l.accent is passed as its own fallback, so it survives a missing
    // style.
    l.accent = t->color("SectionLabel", "Label", "font_color", l.accent);
    // A null style box leaves the default from PhoneLook in place.
    if (const engine::ui::StyleBox* b = t->style_box("MenuPanel", "PanelContainer", "panel")) l.panel = b->bg;
    if (const engine::ui::StyleBox* b = t->style_box("CardButton", "Button", "normal")) l.card = b->bg;
    if (const engine::ui::StyleBox* b = t->style_box("CardButton", "Button", "hover")) l.card_sel = b->bg;
    return l;
}

}  // namespace game
