#pragma once
// RideService: what the ride-hailing side offers the map and HUD code, for now the distance
// from a point to a route, which the GPS guide reads to tell whether the player strayed off
// the road route it drew.

#include <span>

#include <glm/vec2.hpp>

namespace game {

class RideService {
public:
    // The shortest distance (m) from `p` to the polyline through `points`, across its segments:
    // infinite for an empty polyline, the distance to the point for a single point.
    [[nodiscard]] static double distance_to_polyline(std::span<const glm::vec2> points, glm::vec2 p);
};

}  // namespace game
