/*
 * Turns swimmers and hulls into circles on the water plane, then measures how far a boat can go
 * before its bow comes too near one. Each obstacle is tested twice: against the boat's straight
 * box where it lies, then against the curved path ahead. The nearest limit wins, and infinity
 * means nothing is in the way.
 */
#include "src/navibus/ferry_lookout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "src/systems/tram_line.h"

namespace game {

FerryObstacle FerryLookout::swimmer(glm::dvec3 position, double radius) {
    return {{position.x, position.z}, radius, SWIMMER_MARGIN, SWIMMER_GAP};
}

void FerryLookout::hull(glm::dvec2 xz, glm::dvec3 dir, double half_length, double half_width,
                        std::vector<FerryObstacle>& out) {
    glm::dvec2 along(dir.x, dir.z);
    const double len = glm::length(along);
    along = len > 1e-9 ? along / len : glm::dvec2(0.0, -1.0);
    // A 12 m by 3 m half size gives n = 4: nine circles 2.25 m apart, the end ones just touching
    // bow and stern.
    const int n = std::max(1, static_cast<int>(std::ceil(half_length / std::max(half_width, 1e-3))));
    for (int k = -n; k <= n; ++k) {
        const glm::dvec2 c = xz + along * ((half_length - half_width) * k / n);
        out.push_back({c, half_width, BOAT_MARGIN, BOAT_GAP});
    }
}

double FerryLookout::free_distance(const TramLine& line, double distance, std::span<const FerryObstacle> obstacles,
                                   double half_length, double half_width) {
    const glm::dvec3 p = line.position_at(distance);
    const glm::dvec3 d = line.direction_at(distance);
    const glm::dvec2 here(p.x, p.z);
    glm::dvec2 ahead(d.x, d.z);
    const double len = glm::length(ahead);
    ahead = len > 1e-9 ? ahead / len : glm::dvec2(0.0, -1.0);
    const glm::dvec2 across(-ahead.y, ahead.x);
    double free = std::numeric_limits<double>::infinity();
    for (const FerryObstacle& o : obstacles) {
        const double reach = half_width + o.radius + o.margin;
        const glm::dvec2 rel = o.xz - here;
        // Skips far obstacles before the costlier search along the path.
        if (glm::dot(rel, rel) > (LOOK + reach) * (LOOK + reach)) continue;
        const double fore = glm::dot(rel, ahead);
        const double side = std::abs(glm::dot(rel, across));
        // Touching the boat's own box: it may not move at all.
        if (side <= reach && -half_length < fore && fore <= half_length + o.radius) return 0.0;
        // Measured along the route, so in a bend an obstacle straight ahead but off the path does
        // not stop the boat.
        const auto [s, lateral] = line.closest_between(o.xz, distance, distance + LOOK);
        if (lateral > reach || s <= distance + half_length) continue;
        // A swimmer 60 m along, with a 12 m half length, leaves 60 - 12 - 0.5 - 10 = 37.5 m.
        free = std::min(free, std::max(s - distance - half_length - o.radius - o.gap, 0.0));
    }
    return free;
}

}  // namespace game
