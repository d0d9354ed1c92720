/*
 * Finds the vehicle that a player at a point can board. Both find_boardable overloads feed one
 * NearestRide, which asks boarding_distance about each ride; that rejects a ride not dwelling, and
 * falls back on footprint_distance when the ride gives no boarding distance of its own.
 */
#include "src/tram/ridable_vehicle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"

namespace game {

float RidableVehicle::footprint_distance(const RidableVehicle& ride, glm::vec3 point) {
    // Stays infinite for a ride without sections, which then fails a finite range limit.
    float best = std::numeric_limits<float>::infinity();
    const float half_w = ride.width() * 0.5f;
    for (int i = 0; i < ride.part_count(); ++i) {
        const engine::Transform3D t = ride.part_transform(i);
        const glm::vec3 local = t.inverse().xform(point);
        const float half_l = ride.part_length(i) * 0.5f;
        // Zero while the point is between the side walls; height is left out. With half_w 1.25 and
        // half_l 5, local x 4.25 and z 9 give dx 3, dz 4 and 5 m.
        const float dx = std::max(0.0f, std::abs(local.x) - half_w);
        const float dz = std::max(0.0f, std::abs(local.z) - half_l);
        best = std::min(best, std::sqrt(dx * dx + dz * dz));
    }
    return best;
}

std::optional<float> RidableVehicle::boarding_distance(const RidableVehicle& ride, glm::vec3 point) {
    if (ride.motion_state() != TramMotionState::DWELLING) return std::nullopt;
    const std::optional<float> own = ride.board_distance(point);
    return own ? *own : footprint_distance(ride, point);
}

namespace {

// Keeps the nearest ride seen so far; on equal distances the later one.
struct NearestRide {
    RidableVehicle* best = nullptr;
    float best_d;

    void offer(RidableVehicle* ride, glm::vec3 point) {
        if (!ride) return;
        const std::optional<float> d = RidableVehicle::boarding_distance(*ride, point);
        // best_d starts as max_distance, so this one test applies both the inclusive range limit
        // and the nearest so far.
        if (d && *d <= best_d) {
            best = ride;
            best_d = *d;
        }
    }
};

}  // namespace

RidableVehicle* RidableVehicle::find_boardable(std::span<RidableVehicle* const> rides, glm::vec3 point,
                                               float max_distance) {
    NearestRide nearest{nullptr, max_distance};
    for (RidableVehicle* ride : rides) nearest.offer(ride, point);
    return nearest.best;
}

RidableVehicle* RidableVehicle::find_boardable(engine::SceneTree& tree, glm::vec3 point, float max_distance) {
    NearestRide nearest{nullptr, max_distance};
    tree.for_each_in_group<RidableVehicle>(GROUP, [&](RidableVehicle& ride) { nearest.offer(&ride, point); });
    return nearest.best;
}

}  // namespace game
