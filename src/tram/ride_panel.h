#pragma once
// RidePanel: the ride panel drawn at the top centre of the screen on an overlay layer of its own
// ("RideDisplay", the child of the player's ride texts): the line and its destination above the
// stop, on a dark plate with an amber rule along its bottom edge. It shows exactly while it has
// a line text. Sizes are window pixels and do not follow the screen height.

#include <string>
#include <string_view>

#include "engine/scene2d/canvas_item.h"

namespace game {

class RidePanel : public engine::CanvasItem {
public:
    static constexpr const char* NAME = "RideDisplay";
    static constexpr int LAYER = 12;             // over the HUD, under the death screen
    static constexpr float TOP = 8.0f;           // px below the screen's top edge
    static constexpr float MARGIN_X = 18.0f;     // px, inner margin left and right
    static constexpr float MARGIN_Y = 6.0f;      // px, inner margin top and bottom
    static constexpr float BORDER = 2.0f;        // px, the rule along the bottom edge
    static constexpr float RADIUS = 4.0f;        // px, corners
    static constexpr float LINE_SIZE = 18.0f;    // px, the line's label
    static constexpr float STOP_SIZE = 22.0f;    // px, the stop's label
    static constexpr engine::ui::Color BACKGROUND{0.03f, 0.05f, 0.08f, 0.82f};
    static constexpr engine::ui::Color RULE{1.0f, 0.72f, 0.2f, 0.9f};
    static constexpr engine::ui::Color LINE_COLOR{1.0f, 0.78f, 0.3f, 1.0f};
    static constexpr engine::ui::Color STOP_COLOR{1.0f, 1.0f, 1.0f, 1.0f};

    RidePanel();

    // Takes the two texts: shown exactly when the line text is not empty. Measures again only
    // when a text changed.
    void show_texts(std::string_view line, std::string_view stop);
    [[nodiscard]] const std::string& line_text() const { return line_; }
    [[nodiscard]] const std::string& stop_text() const { return stop_; }
    // The plate's rectangle on a screen of that size (px).
    [[nodiscard]] engine::ui::Rect panel_rect(glm::vec2 screen) const;
    // The face of its texts: the HUD's face from the data folder, else the default UI font.
    [[nodiscard]] static const engine::ui::Font& font();

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

private:
    void measure_lines();

    bool measured_ = false;
    std::string line_;
    std::string stop_;
    float line_width_ = 0.0f;   // px
    float stop_width_ = 0.0f;   // px
    float line_height_ = 0.0f;  // px, one line of each size
    float stop_height_ = 0.0f;
    float line_ascent_ = 0.0f;
    float stop_ascent_ = 0.0f;
};

}  // namespace game
