/*
 * Chooses where a player who leaves a ride at once should come out: preferred collects a point
 * outside each door and picks the one nearest the player.
 */
#include "src/player/ride_exit.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "src/player/vehicle_rider.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/vehicle_interior.h"

namespace game {

std::vector<glm::vec3> RideExit::door_points(const RidableVehicle& ride, glm::vec3 side_point) {
    std::vector<glm::vec3> points;
    for (int i = 0; i < ride.part_count(); ++i) {
        const VehicleInterior* room = ride.interior(i);
        if (!room || room->doors.empty()) continue;
        const engine::Transform3D t = ride.part_transform(i);
        // A room that fixes no side takes the one on which side_point lies in the section's own
        // space: a local x of -2 gives -1, and exactly 0 gives 1.
        const int side = room->door_side != 0 ? room->door_side : (t.inverse().xform(side_point).x >= 0.0f ? 1 : -1);
        for (const InteriorDoor& d : room->doors) {
            points.push_back(t.xform({side * (ride.width() * 0.5f + VehicleRider::OUTSIDE), 0.0f, d.z}));
        }
    }
    return points;
}

int RideExit::nearest(const std::vector<glm::vec3>& points, glm::vec3 at) {
    int best = -1;
    float best_d = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const float d = glm::length(glm::vec2(points[i].x - at.x, points[i].z - at.z));
        // The first point is always taken, and a tie keeps the earlier one.
        if (best < 0 || d < best_d) {
            best = static_cast<int>(i);
            best_d = d;
        }
    }
    return best;
}

glm::vec3 RideExit::preferred(const RidableVehicle& ride, glm::vec3 at) {
    const glm::vec3 exit = ride.exit_position();
    const std::vector<glm::vec3> points = door_points(ride, exit);
    const int i = nearest(points, at);
    // An index of -1 means no doors were found.
    return i < 0 ? exit : points[static_cast<size_t>(i)];
}

}  // namespace game
