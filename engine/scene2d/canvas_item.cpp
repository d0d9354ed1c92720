#include "engine/scene2d/canvas_item.h"

#include <algorithm>
#include <vector>

#include "engine/core/scene_tree.h"

namespace engine {

CanvasItem::CanvasItem(std::string name, int layer) : Node(std::move(name)), draw_layer_(layer) {
    add_to_group(GROUP);
}

void CanvasItem::draw_all(SceneTree& tree, ui::Canvas& canvas, glm::vec2 screen_size) {
    // The canvas sorts by layer itself; items draw in group order within a layer.
    tree.for_each_in_group<CanvasItem>(GROUP, [&](CanvasItem& item) {
        if (!item.visible_) return;
        canvas.set_layer(item.draw_layer_);
        item._draw(canvas, screen_size);
    });
}

const ui::Font& CanvasItem::default_font() {
    static ui::Font font(ui::DEFAULT_FONT_PATH);
    return font;
}

const ui::Font& CanvasItem::bold_font() {
    static ui::Font font(ui::DEFAULT_BOLD_FONT_PATH);
    return font;
}

}  // namespace engine
