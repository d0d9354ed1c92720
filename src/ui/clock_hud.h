#pragma once
// ClockHud: the one-line French date and time just above the minimap (node "ClockHud" of the
// HUD). It spans the minimap disk's width 22 px (at 1080 px high) above its top, refreshes its
// text four times a second from the "day_night" clock, shows exactly while the sibling
// "WalletHud" is shown (without one: while the game is not paused), and moves at once when the
// minimap scale setting changes.

#include <string>

#include <glm/vec2.hpp>

#include "engine/scene2d/canvas_item.h"

namespace game {

class ClockHud : public engine::CanvasItem {
public:
    static constexpr const char* NODE_NAME = "ClockHud";
    static constexpr const char* WALLET_NODE = "WalletHud";
    static constexpr int LAYER = 10;  // the HUD's
    static constexpr double REF_H = 1080.0;
    static constexpr double FONT_SIZE = 26.0;
    static constexpr double GAP = 22.0;
    static constexpr double PERIOD = 0.25;  // s between refreshes of the text
    static constexpr engine::ui::Color COLOR{0.96f, 0.95f, 0.9f, 1.0f};
    static constexpr engine::ui::Color OUTLINE{0.0f, 0.0f, 0.0f, 0.85f};

    ClockHud();

    // The label's rectangle: the disk's width, round(26 × 1.3 × k) high, 22 k above the disk.
    [[nodiscard]] static engine::ui::Rect label_rect(glm::dvec2 screen, double minimap_scale);
    [[nodiscard]] const std::string& text() const { return text_; }
    // The label as last placed (empty before the first placing).
    [[nodiscard]] const engine::ui::Rect& rect() const { return rect_; }
    [[nodiscard]] float font_size() const { return font_size_; }
    [[nodiscard]] float outline_size() const { return outline_size_; }
    // Places the label for that screen (nothing under 50 px high).
    void layout_for(glm::vec2 screen);

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    [[nodiscard]] bool wanted() const;

    std::string text_;
    double left_ = 0.0;  // s before the next refresh
    glm::vec2 screen_{0.0f};
    engine::ui::Rect rect_{};
    float font_size_ = 0.0f;
    float outline_size_ = 0.0f;
    float warmed_size_ = 0.0f;  // the font size whose glyphs the canvas already holds
    bool connected_ = false;
};

}  // namespace game
