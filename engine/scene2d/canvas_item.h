#pragma once
// CanvasItem: a node that draws on the 2D canvas over the 3D view. Each frame the main loop
// asks every visible item in the tree to draw, lower layers first.

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"

namespace engine {

class CanvasItem : public Node {
public:
    static constexpr const char* GROUP = "_canvas_items";

    explicit CanvasItem(std::string name = "CanvasItem", int layer = 0);

    void set_layer(int layer) { draw_layer_ = layer; }
    [[nodiscard]] int layer() const { return draw_layer_; }
    void set_visible(bool v) { visible_ = v; }
    [[nodiscard]] bool is_visible() const { return visible_; }

    // Draws this item (the canvas is already on this item's layer).
    virtual void _draw(ui::Canvas& /*canvas*/, glm::vec2 /*screen_size*/) {}

    // Draws every visible item of the tree in layer order, then tree order.
    static void draw_all(class SceneTree& tree, ui::Canvas& canvas, glm::vec2 screen_size);

    // The game's text face, DejaVu Sans (bold: DejaVu Sans Bold), loaded on first use.
    [[nodiscard]] static const ui::Font& default_font();
    [[nodiscard]] static const ui::Font& bold_font();


private:
    int draw_layer_ = 0;
    bool visible_ = true;
};

}  // namespace engine
