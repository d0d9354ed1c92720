#pragma once
// DebugHud: the test-mode panel in the top-left corner (node "DebugHUD" of the HUD) that shows
// where the player stands: world coordinates, the ground height under them and their GPS
// position. Shown with the settings' test mode and position option both on, or with
// "--infos-position"; below the automated-test banner while that is on screen.

#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/scene3d/node3d.h"

namespace game {

class DebugHud : public engine::CanvasItem {
public:
    static constexpr const char* NODE_NAME = "DebugHUD";
    static constexpr const char* ARG = "--infos-position";
    static constexpr int LAYER = 10;  // the HUD's
    // px at a screen 1080 px high, times k = screen height / 1080.
    static constexpr double REF_H = 1080.0;
    static constexpr double WIDTH = 500.0;
    static constexpr double LINE_H = 30.0;
    static constexpr double PAD_X = 12.0;
    static constexpr double PAD_Y = 6.0;
    static constexpr double FONT_SIZE = 24.0;
    static constexpr int LINES = 2;
    static constexpr double BANNER_GAP = 6.0;
    static constexpr double LABEL_GAP = 8.0;   // between a label and its value
    static constexpr double PAIR_GAP = 22.0;   // between one pair and the next
    static constexpr double REFRESH_S = 0.1;

    struct Pair {
        std::string label;
        std::string value;
        bool operator==(const Pair&) const = default;
    };
    using Line = std::vector<Pair>;

    DebugHud();

    // +1 with "--infos-position"; else −1 in a scenario or capture run; else 0.
    [[nodiscard]] static int forced_state(std::span<const std::string> args);
    [[nodiscard]] static bool wanted(int forced, bool test_mode, bool option);
    // The panel at the top-left margin, or at `top` when that is not negative (never above the margin).
    [[nodiscard]] static engine::ui::Rect panel_rect(glm::dvec2 screen, double top = -1.0);
    // "Position" x · y · z; "Sol" ground (height above) and "GPS" lat, lon; a ground that is not a
    // number reads as terrain not loaded. `gps` is (longitude, latitude) in degrees.
    [[nodiscard]] static std::vector<Line> format_lines(glm::dvec3 pos, double ground, glm::dvec2 gps);
    // The same into `lines`, reusing its storage.
    static void format_into(std::vector<Line>& lines, glm::dvec3 pos, double ground, glm::dvec2 gps);
    // One decimal, a decimal comma and the minus sign "−".
    static void write_number(std::string& out, double value);

    // Shows or hides the panel as the options and the settings say.
    void refresh_visibility();
    // The panel's place, below the test banner when that is on screen.
    [[nodiscard]] engine::ui::Rect block_rect(glm::dvec2 screen) const;
    [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
    [[nodiscard]] int forced() const { return forced_; }

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void refresh();

    std::vector<Line> lines_;
    engine::ObjectRef<engine::Node3D> player_;
    int forced_ = 0;
    double time_left_ = 0.0;
    bool connected_ = false;
};

}  // namespace game
