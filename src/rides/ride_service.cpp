#include "src/rides/ride_service.h"

#include <limits>

#include <glm/geometric.hpp>

#include "src/rides/ride_router.h"

namespace game {

double RideService::distance_to_polyline(std::span<const glm::vec2> points, glm::vec2 p) {
    if (points.empty()) return std::numeric_limits<double>::infinity();
    if (points.size() == 1) return glm::length(points.front() - p);
    return RideRouter::nearest_on_polyline(points, p).distance;
}

}  // namespace game
