#pragma once
// TrainAnnouncementLabel: the arrival announcement shown to the rider of a train, a text at the
// top centre of the screen (600 × 60 px from 300 px left of the centre, 40 px down), on layer 5,
// hidden until an announcement and again after its time. A child of the train network; not made
// on a headless display.

#include <string>
#include <string_view>

#include "engine/scene2d/canvas_item.h"

namespace game {

class TrainAnnouncementLabel : public engine::CanvasItem {
public:
    static constexpr const char* NODE_NAME = "TrainAnnouncement";
    static constexpr int LAYER = 5;
    static constexpr float LEFT = -300.0f;   // px from the screen's centre
    static constexpr float TOP = 40.0f;      // px
    static constexpr float WIDTH = 600.0f;   // px
    static constexpr float HEIGHT = 60.0f;   // px
    static constexpr float FONT_SIZE = 22.0f;
    static constexpr float OUTLINE = 6.0f;   // px, black

    TrainAnnouncementLabel();

    // Shows `text` for `seconds` of game time.
    void show_text(std::string_view text, double seconds);
    // Counts the showing down; hides the label at its end.
    void tick(double delta);
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] double time_left() const { return left_; }

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

private:
    std::string text_;
    double left_ = 0.0;
};

}  // namespace game
