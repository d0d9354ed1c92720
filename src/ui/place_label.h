#pragma once
// PlaceLabel: the small panel at the top centre of the screen naming the public place the
// player stands by (within 12 m, never a place of worship), on an overlay layer of its own.
// Four times a second at most it looks the player up in a 50 m grid of the public places, built
// once at first use; it hides while the game is paused, never shows with "--sans-enseignes"
// (no signs, no label) nor when the minimap is forced off ("--no-minimap", capture runs).

#include <span>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/io/json_file.h"
#include "engine/scene2d/canvas_item.h"
#include "src/decor/public_sign_label_grid.h"

namespace game {

class PlaceLabel : public engine::CanvasItem {
public:
    static constexpr const char* NODE_NAME = "PlaceLabel";
    static constexpr int LAYER = 4;
    static constexpr double PERIOD = 0.25;  // s between lookups
    // px at a screen 1080 px high, times k = screen height / 1080.
    static constexpr double REF_H = 1080.0;
    static constexpr double TOP = 54.0;
    static constexpr double PAD_X = 14.0;
    static constexpr double PAD_Y = 5.0;
    static constexpr double RADIUS = 6.0;
    static constexpr double FONT_SIZE = 18.0;
    static constexpr engine::ui::Color BACKGROUND{0.05f, 0.06f, 0.08f, 0.62f};
    static constexpr engine::ui::Color TEXT{0.95f, 0.95f, 0.93f, 1.0f};

    PlaceLabel();

    // Whether the label may show at all with these arguments.
    [[nodiscard]] static bool enabled(std::span<const std::string> args);
    // The panel around a text `text_size` px wide and high (at this screen), centred at the top.
    [[nodiscard]] static engine::ui::Rect panel_rect(glm::vec2 screen, glm::vec2 text_size);

    // Files these places instead of the public places file's (tests).
    void use_places(const engine::io::Json& places);
    // One lookup: hidden while `paused`, else the place nearest to `player` (none when null).
    void update(bool paused, const glm::vec3* player);

    [[nodiscard]] bool is_enabled() const { return enabled_; }
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] const std::string& shown_id() const { return shown_id_; }

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void show(const PlaceLabelEntry* entry);

    PlaceLabelGrid grid_;
    bool grid_built_ = false;
    bool enabled_ = true;
    double left_ = 0.0;  // s before the next lookup
    std::string text_;
    std::string shown_id_;
};

}  // namespace game
