#pragma once
// CabFade: a black full-screen fade on a drawing layer of its own, which the cab service drives
// when it skips a trip: fade to black, move the player, fade back. Linked once, at the end of the
// frame it enters the scene, to the first node of group "cab"; nothing happens in headless runs.

#include "engine/scene2d/canvas_item.h"

namespace game {

class CabFade : public engine::CanvasItem {
public:
    static constexpr const char* NODE_NAME = "CabFade";
    static constexpr int LAYER = 90;  // under the automated runs' banner (128)

    // `headless`: fades do nothing (the display driver in the game).
    explicit CabFade(bool headless);

    // The black's target opacity (0 clear, 1 black) and the time to reach it (s); at once when
    // `seconds` ≤ 0, else linearly from the present opacity.
    void fade(double to, double seconds);
    [[nodiscard]] double alpha() const { return alpha_; }
    [[nodiscard]] bool has_rect() const { return made_; }
    [[nodiscard]] bool linked() const { return linked_ != nullptr; }

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void link();

    bool headless_;
    bool made_ = false;  // the fade rectangle exists from the first fade on
    double alpha_ = 0.0;
    double from_ = 0.0, to_ = 0.0;
    double duration_ = 0.0, elapsed_ = 0.0;  // s
    const engine::Object* linked_ = nullptr;  // compared only, never followed
};

}  // namespace game
