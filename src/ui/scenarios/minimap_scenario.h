#pragma once
// The scenario "minicarte": the minimap in the bottom-left corner, seen from a camera of the
// scenario's own, with a route due north and a destination far east. It turns with the view (the
// north badge and the route up when facing north, to the left when facing east, the destination
// held on the rim), keeps the on-foot radius, dims at night, and draws inside its disk alone;
// drawn, all of it is read from the picture on screen.

#include <cstdint>
#include <string>

#include "engine/core/task.h"
#include "engine/render/image.h"
#include "engine/ui/canvas_types.h"

namespace engine {
class SceneTree;
}

namespace game {

class ScenarioLauncher;

class MinimapScenario {
public:
    static constexpr const char* NAME = "minicarte";
    static constexpr double DAY_HOUR = 12.0;
    static constexpr double NIGHT_HOUR = 1.0;
    static constexpr double SETTLE = 1.5;          // s of game time: past the night poll and the zoom
    static constexpr double DIMMER = 0.75;         // the disk at night at most this share of its day brightness
    static constexpr double INSIDE_CHANGED = 0.5;  // share of the disk's pixels the minimap changes, at least
    static constexpr double OUTSIDE_CHANGED = 0.03;  // share of the pixels outside, at most

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);

    // The picture drawn two frames from now, the game running (the runner's shots pause it, and
    // the minimap hides while paused); two frames on, an empty one without a renderer that draws.
    [[nodiscard]] static engine::Task<engine::render::Image> drawn_picture();
    // The same without the test banner, kept as "scenario_<step>.png".
    [[nodiscard]] static engine::Task<engine::render::Image> live_shot(engine::SceneTree& tree, std::string step);
    // Written as "<name>.png" in the captures folder, for a look at what was judged; nothing
    // for an empty picture.
    static void keep(const engine::render::Image& image, const std::string& name);

    static constexpr double ROUTE_M = 300.0;         // m, the route's length, due north
    static constexpr double DESTINATION_M = 2000.0;  // m, the destination's distance, due east

    // The badge's red letter, the route's gold and the destination pin's teal.
    enum class Hue { red, gold, teal };
    // Pixels of that hue in the disk of radius `radius` about `centre` (px).
    [[nodiscard]] static int pixels_of(const engine::render::Image& image, glm::vec2 centre, float radius, Hue hue);
    // Mean luminance (0..255) of the ring from 0.3 to 0.8 of the disk's radius: the map, clear of
    // the arrow at the centre and of the rim.
    [[nodiscard]] static double ring_luminance(const engine::render::Image& image, const engine::ui::Rect& disk);
    // Share of the pixels that differ by more than 24 in a channel, inside the disk and outside.
    struct Changed {
        double inside = 0.0;
        double outside = 0.0;
    };
    [[nodiscard]] static Changed changed(const engine::render::Image& a, const engine::render::Image& b,
                                         const engine::ui::Rect& disk);
};

}  // namespace game
