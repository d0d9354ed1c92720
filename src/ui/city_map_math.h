#pragma once
// CityMapMath: the city map's conversions between world points (x, z in metres, north up) and
// screen pixels, zoom about an anchor, the centre held within the map's bounds, the screen
// scale and the window of visible list rows. All pure; screen points are pixels from the top
// left, and "screen" is the viewport's size.

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"

namespace game {

class CityMapMath {
public:
    static constexpr double REF_H = 1080.0;  // px, the reference screen size of the pixel sizes
    static constexpr int ROWS = 12;          // visible list rows

    [[nodiscard]] static glm::dvec2 world_to_screen(glm::dvec2 world, glm::dvec2 center, double metres_per_px,
                                                    glm::dvec2 screen);
    [[nodiscard]] static glm::dvec2 screen_to_world(glm::dvec2 px, glm::dvec2 center, double metres_per_px,
                                                    glm::dvec2 screen);
    // The new centre that keeps the world point under `anchor` in place from scale `from` to `to`.
    [[nodiscard]] static glm::dvec2 zoom_about(glm::dvec2 center, double from, double to, glm::dvec2 anchor,
                                               glm::dvec2 screen);
    // The centre held within the rectangle; unchanged when the rectangle has no area.
    [[nodiscard]] static glm::dvec2 clamp_center(glm::dvec2 center, const engine::geom::Rect2& bounds);
    // min(width, height) / 1080: the factor of every pixel size.
    [[nodiscard]] static double ui_scale(glm::dvec2 screen);
    // The first visible row: the least scrolling from `first` that shows the selected row
    // (−1 for none), within the list.
    [[nodiscard]] static int list_window(int selected, int count, int first, int rows = ROWS);
};

}  // namespace game
