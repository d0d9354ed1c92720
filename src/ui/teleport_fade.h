#pragma once
// TeleportFade: the black cover of the pause menu over a landing. Opaque while the hold runs,
// it stays so 0.2 s more (2.5 s while the map still has tiles to build), then clears in 0.5 s.
// A hold that found its area unbuilt also shows the arrival card ("Arrivee"): a poster of the
// place over the whole screen, its title and a bar of the area's building that only grows.

#include <cstdint>
#include <vector>

#include "engine/ui/control.h"

namespace engine::ui {
class Label;
class ProgressBar;
}  // namespace engine::ui

namespace engine::map {
class MapStreamer;
}

namespace game {

class TeleportFade : public engine::ui::Control {
public:
    static constexpr double FADE_S = 0.5;
    static constexpr double HOLD_MIN_S = 0.2;
    static constexpr double HOLD_MAX_S = 2.5;

    TeleportFade();
    // The cover's opacity for a landing still held, or `since_landed` s after it ended with
    // `pending` tiles still to build.
    [[nodiscard]] static double cover_alpha(bool landing, double since_landed, int pending);
    // Once per frame, also while the game is paused.
    void update(double delta, bool landing, engine::map::MapStreamer* map);
    [[nodiscard]] bool covering() const { return covering_; }
    [[nodiscard]] double alpha() const { return alpha_; }
    // The arrival card, or null.
    [[nodiscard]] engine::ui::Control* card() const { return card_; }
    [[nodiscard]] engine::ui::ProgressBar* card_bar() const { return bar_; }
    [[nodiscard]] bool card_has_poster() const { return poster_width_ > 0; }

protected:
    void draw(engine::ui::Canvas& canvas, float opacity) override;

private:
    void open_card();
    void close_card();

    bool covering_ = false;
    double since_landed_ = 0;
    double alpha_ = 0;
    engine::ui::Control* card_ = nullptr;
    engine::ui::Label* title_ = nullptr;
    engine::ui::ProgressBar* bar_ = nullptr;
    // The poster: its pixels until the canvas takes them at the first drawing.
    std::vector<uint8_t> poster_rgba_;
    int poster_width_ = 0, poster_height_ = 0;
    engine::ui::ImageId poster_ = 0;
    engine::ui::Canvas* poster_canvas_ = nullptr;
};

}  // namespace game
