/*
 * Estimates the sideways swing of a vehicle's body from how much the line's horizontal direction
 * changes around a point.
 */
#include "src/tram/traffic_curve_swing.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "src/systems/tram_line.h"

namespace game {

double TrafficCurveSwing::turn(const TramLine& line, double s) {
    const glm::dvec3 a = line.direction_at(s - PROBE);
    const glm::dvec3 b = line.direction_at(s + PROBE);
    const double cross = a.x * b.z - a.z * b.x;
    const double dot = a.x * b.x + a.z * b.z;
    // The sign is dropped, so left and right bends count alike.
    return std::abs(std::atan2(cross, dot));
}

// A quarter turn, about 1.57 rad, gives about 2.36 m.
double TrafficCurveSwing::of(const TramLine& line, double s) { return std::min(MAX, PER_RAD * turn(line, s)); }

}  // namespace game
