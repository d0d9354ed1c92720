#include "src/ui/phone_menu_theme.h"

#include "engine/scene2d/canvas_item.h"

namespace game {

const engine::ui::Font& MenuTheme::font() { return engine::CanvasItem::default_font(); }

}  // namespace game
