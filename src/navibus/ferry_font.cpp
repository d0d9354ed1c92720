#include "src/navibus/ferry_font.h"

#include <string>

#include "engine/os/folders.h"
#include "src/tram/destination_sign.h"

namespace game {

const std::shared_ptr<const engine::ui::Font>& ferry_font() {
    static std::shared_ptr<const engine::ui::Font> font;
    if (!font) {
        // A missing face leaves the font invalid with its own warning: the labels stay empty.
        const auto path = engine::os::Folders::data_path(DestinationSign::FONT);
        font = std::make_shared<const engine::ui::Font>(path ? path->string() : std::string(DestinationSign::FONT));
    }
    return font;
}

}  // namespace game
