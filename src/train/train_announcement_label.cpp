/*
 * Holds one text at a time: show_text replaces whatever was showing and restarts its time, and
 * tick, which the owner must call, hides it at the end.
 */
#include "src/train/train_announcement_label.h"

namespace game {

TrainAnnouncementLabel::TrainAnnouncementLabel() : engine::CanvasItem(NODE_NAME, LAYER) { set_visible(false); }

void TrainAnnouncementLabel::show_text(std::string_view text, double seconds) {
    text_ = std::string(text);
    left_ = seconds;
    // An empty text or a time of zero or less hides the label at once, even one already showing.
    set_visible(!text_.empty() && seconds > 0.0);
}

void TrainAnnouncementLabel::tick(double delta) {
    if (!is_visible()) return;
    left_ -= delta;
    if (left_ <= 0.0) {
        left_ = 0.0;
        set_visible(false);
    }
}

void TrainAnnouncementLabel::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    const engine::ui::TextStyle style{.size = FONT_SIZE, .color = {1.0f, 1.0f, 1.0f, 1.0f}, .outline_width = OUTLINE,
                                      .outline_color = {0, 0, 0, 1}, .align = engine::ui::TextAlign::centre};
    // Centred in its box: the text's baseline a little under the box's middle.
    const float x = screen.x * 0.5f + LEFT + WIDTH * 0.5f;
    // The box's middle lies at 40 + 30 = 70 px, so the baseline comes to 77.7 px.
    const float y = TOP + HEIGHT * 0.5f + FONT_SIZE * 0.35f;
    canvas.text(default_font(), {x, y}, text_, style);
}

}  // namespace game
