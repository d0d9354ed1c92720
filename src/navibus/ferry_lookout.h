#pragma once
// FerryLookout: how far a ferry may go along its route before it must stop short of what is in
// the water ahead (swimmers, other hulls). An obstacle is a circle with a lateral margin the
// boat keeps clear of and a gap its bow keeps before it.

#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

class TramLine;

struct FerryObstacle {
    glm::dvec2 xz{0.0};   // world x/z of the centre
    double radius = 0.5;  // m
    double margin = 0.0;  // m of lateral clearance beyond the radius
    double gap = 0.0;     // m kept between the bow and the circle's edge
};

class FerryLookout {
public:
    static constexpr double LOOK = 90.0;           // m ahead along the path
    static constexpr double SWIMMER_MARGIN = 2.0;  // m
    static constexpr double BOAT_MARGIN = 1.0;     // m
    static constexpr double SWIMMER_GAP = 10.0;    // m
    static constexpr double BOAT_GAP = 6.0;        // m
    static constexpr double SWIMMER_RADIUS = 0.5;  // m

    // A person in the water at a world position.
    [[nodiscard]] static FerryObstacle swimmer(glm::dvec3 position, double radius = SWIMMER_RADIUS);
    // A hull centred at `xz` heading along `dir`, as circles of its half width from bow to
    // stern, appended to `out`.
    static void hull(glm::dvec2 xz, glm::dvec3 dir, double half_length, double half_width,
                     std::vector<FerryObstacle>& out);
    // m the boat whose centre is at `distance` along `line` may advance; 0 when an obstacle
    // touches its own box.
    [[nodiscard]] static double free_distance(const TramLine& line, double distance,
                                              std::span<const FerryObstacle> obstacles, double half_length,
                                              double half_width);
};

}  // namespace game
