#pragma once
// RideExit: the door point at which a player who leaves a ride at once is put down (the exit
// spot search then refines it).

#include <vector>

#include <glm/vec3.hpp>

namespace game {

class RidableVehicle;

class RideExit {
public:
    // World points on the ground beside every door: for each section whose room has doors, on
    // the side of `side_point` (or the side the room fixes). Empty without rooms.
    [[nodiscard]] static std::vector<glm::vec3> door_points(const RidableVehicle& ride, glm::vec3 side_point);
    // Index of the point horizontally nearest `at`; -1 for none.
    [[nodiscard]] static int nearest(const std::vector<glm::vec3>& points, glm::vec3 at);
    // The door point on the side of the ride's exit position nearest `at`; the exit position
    // itself when the ride has no door.
    [[nodiscard]] static glm::vec3 preferred(const RidableVehicle& ride, glm::vec3 at);
};

}  // namespace game
