#include "src/ui/key_capsules.h"

#include <filesystem>
#include <optional>
#include <string>

#include "engine/os/folders.h"
#include "engine/scene2d/canvas_item.h"

namespace game {
namespace {

std::string font_path() {
    const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(KeyCapsules::FONT);
    return path ? path->string() : std::string(KeyCapsules::FONT);
}

}  // namespace

const engine::ui::Font& KeyCapsules::font() {
    // A missing face warns once ("Font : ...") and leaves the default UI font to draw.
    static const engine::ui::Font face(font_path());
    return face.valid() ? face : engine::CanvasItem::default_font();
}

}  // namespace game
