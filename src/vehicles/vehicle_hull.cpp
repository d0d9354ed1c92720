/*
 * Turns a preset's outer measures into two collision parts, with heights counted from the car's
 * origin: a box above the bumper line, and a convex slab that meets it there and narrows
 * downwards.
 */
#include "src/vehicles/vehicle_hull.h"

#include <algorithm>

namespace game {

glm::vec3 VehicleHull::box_size(const CarPreset& preset) {
    // A preset lower than the bumper line still gets a thin box.
    return {static_cast<float>(preset.width) - 0.05f, std::max(static_cast<float>(preset.height) - BUMPER, 0.1f),
            static_cast<float>(preset.length) - 0.1f};
}

std::vector<engine::physics::ShapePart> VehicleHull::shapes(const CarPreset& preset) {
    using engine::physics::Pose;
    using engine::physics::Shape;
    using engine::physics::ShapePart;
    const glm::vec3 size = box_size(preset);
    const float hx = size.x * 0.5f;
    const float hz = size.z * 0.5f;
    std::vector<ShapePart> parts;
    parts.push_back(ShapePart{Shape::box(size * 0.5f), Pose{{0.0f, BUMPER + size.y * 0.5f, 0.0f}, {}}, BODY_NAME, false});
    std::vector<glm::vec3> points;
    for (const float sx : {-1.0f, 1.0f}) {
        for (const float sz : {-1.0f, 1.0f}) {
            points.push_back({sx * hx, BUMPER, sz * hz});
            // The 0.05 m minimum keeps the lower corners from meeting or crossing over on a tiny
            // preset. At width 1.8, hx is 0.875 and they sit at x = ±0.755.
            points.push_back({sx * std::max(hx - SIDE_RUN, 0.05f), FLOOR, sz * std::max(hz - NOSE_RUN, 0.05f)});
        }
    }
    parts.push_back(ShapePart{Shape::convex_hull(std::move(points)), Pose{}, UNDERBODY_NAME, false});
    return parts;
}

}  // namespace game
