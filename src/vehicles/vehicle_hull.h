#pragma once
// VehicleHull: the collision hull of a car from its preset: the body box from the bumper line
// to the roof, then "Underbody", a tapered slab under it down to the floor line.

#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/physics_types.h"
#include "src/vehicles/car_preset.h"

namespace game {

class VehicleHull {
public:
    static constexpr float FLOOR = 0.4f;      // m, bottom of the underbody
    static constexpr float BUMPER = 0.52f;    // m, bottom of the body box
    static constexpr float NOSE_RUN = 0.7f;   // m, the underbody's taper at each end
    static constexpr float SIDE_RUN = 0.12f;  // m, the underbody's taper on each side
    static constexpr const char* BODY_NAME = "Caisse";
    static constexpr const char* UNDERBODY_NAME = "Underbody";

    // (width - 0.05, height - BUMPER, length - 0.1) m.
    [[nodiscard]] static glm::vec3 box_size(const CarPreset& preset);
    // The body box, then "Underbody".
    [[nodiscard]] static std::vector<engine::physics::ShapePart> shapes(const CarPreset& preset);
};

}  // namespace game
