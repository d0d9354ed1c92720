/*
 * Both conversions rest on one relation, the centre shown at the middle of the screen, so each
 * undoes the other and the zoom can build on them.
 */
#include "src/ui/city_map_math.h"

#include <algorithm>

#include <glm/common.hpp>

namespace game {

glm::dvec2 CityMapMath::world_to_screen(glm::dvec2 world, glm::dvec2 center, double metres_per_px, glm::dvec2 screen) {
    return screen * 0.5 + (world - center) / metres_per_px;
}

glm::dvec2 CityMapMath::screen_to_world(glm::dvec2 px, glm::dvec2 center, double metres_per_px, glm::dvec2 screen) {
    return center + (px - screen * 0.5) * metres_per_px;
}

// With the centre at 0 and the anchor 100 px right of the middle, going from 2 to 1 m/px holds the
// point at 200 m and moves the centre to 100 m.
glm::dvec2 CityMapMath::zoom_about(glm::dvec2 center, double from, double to, glm::dvec2 anchor, glm::dvec2 screen) {
    const glm::dvec2 held = screen_to_world(anchor, center, from, screen);
    return held - (anchor - screen * 0.5) * to;
}

glm::dvec2 CityMapMath::clamp_center(glm::dvec2 center, const engine::geom::Rect2& bounds) {
    if (!(bounds.max.x > bounds.min.x && bounds.max.y > bounds.min.y)) return center;
    return glm::clamp(center, bounds.min, bounds.max);
}

double CityMapMath::ui_scale(glm::dvec2 screen) { return std::min(screen.x, screen.y) / REF_H; }

int CityMapMath::list_window(int selected, int count, int first, int rows) {
    if (count <= rows) return 0;
    if (selected < 0) return std::clamp(first, 0, count - rows);
    // The lower bound puts the selected row last in the window, the upper one puts it first. For
    // 20 places, 12 rows, first 0 and selected 15, the bounds are 4 and 8, giving 4. They stay in
    // order only while selected < count.
    return std::clamp(first, std::max(selected - rows + 1, 0), std::min(selected, count - rows));
}

}  // namespace game
