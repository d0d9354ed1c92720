#include "src/tram/ridable_vehicle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace game {

float RidableVehicle::footprint_distance(const RidableVehicle& ride, glm::vec3 point) {
    float best = std::numeric_limits<float>::infinity();
    const float half_w = ride.width() * 0.5f;
    for (int i = 0; i < ride.part_count(); ++i) {
        const engine::Transform3D t = ride.part_transform(i);
        const glm::vec3 local = t.inverse().xform(point);
        const float half_l = ride.part_length(i) * 0.5f;
        const float dx = std::max(0.0f, std::abs(local.x) - half_w);
        const float dz = std::max(0.0f, std::abs(local.z) - half_l);
        best = std::min(best, std::sqrt(dx * dx + dz * dz));
    }
    return best;
}

RidableVehicle* RidableVehicle::find_boardable(std::span<RidableVehicle* const> rides, glm::vec3 point,
                                               float max_distance) {
    RidableVehicle* best = nullptr;
    float best_d = max_distance;
    for (RidableVehicle* ride : rides) {
        if (!ride || ride->motion_state() != TramMotionState::DWELLING) continue;
        const std::optional<float> own = ride->board_distance(point);
        const float d = own ? *own : footprint_distance(*ride, point);
        // On equal distances the later ride wins.
        if (d <= best_d) {
            best = ride;
            best_d = d;
        }
    }
    return best;
}

}  // namespace game
