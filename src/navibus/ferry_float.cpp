/*
 * Places a floating hull from a smoothed water level and a clock. step() advances both and pose()
 * just reads them, so a tick should step before it asks for the pose; before the first step the
 * level counts as 0. Three sines of different periods make the sway, and speed and turning add to
 * it.
 */
#include "src/navibus/ferry_float.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace game {

namespace {

constexpr double TAU = 2.0 * glm::pi<double>();

// Rotation about the local +x axis (positive raises the -z end).
glm::dmat3 about_x(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}};
}

// Rotation about the local +z axis.
glm::dmat3 about_z(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}};
}

}  // namespace

double FerryFloat::step(double delta, double water_level) {
    clock += delta;
    if (!level) {
        level = water_level;
    } else {
        // At 0.02 s a tick, the level moves at most 5 mm, so a jump in the water is spread over
        // time.
        const double most = LEVEL_RATE * delta;
        level = *level + std::clamp(water_level - *level, -most, most);
    }
    return *level;
}

engine::Transform3D FerryFloat::pose(glm::dvec2 xz, glm::dvec3 dir, double speed, double turn_rate,
                                     double cruise) const {
    // The floor on cruise avoids a division by zero; half cruise speed gives a gain of 1.4.
    const double way = std::clamp(speed / std::max(cruise, 0.1), 0.0, 1.0);
    const double gain = 1.0 + (UNDERWAY_GAIN - 1.0) * way;
    const double t = clock;
    const double roll = std::sin(TAU * t / ROLL_PERIOD + phase) * ROLL * gain +
                        std::clamp(-TURN_LEAN * turn_rate, -MAX_LEAN, MAX_LEAN);
    const double pitch = std::sin(TAU * t / PITCH_PERIOD + 1.7 * phase) * PITCH * gain + TRIM * way;
    const double heave = std::sin(TAU * t / HEAVE_PERIOD + 0.6 * phase) * HEAVE * gain;

    glm::dvec3 forward(dir.x, 0.0, dir.z);
    const double len2 = glm::dot(forward, forward);
    // A zero or mostly vertical direction has no usable heading, so the hull faces -z.
    forward = len2 < 0.5 ? glm::dvec3(0.0, 0.0, -1.0) : forward / std::sqrt(len2);
    const glm::dvec3 right(-forward.z, 0.0, forward.x);
    const glm::dmat3 heading(right, glm::dvec3(0.0, 1.0, 0.0), -forward);
    // Pitch about the hull's own +x, then roll about its own -z (positive lowers starboard).
    const glm::dmat3 basis = heading * about_x(pitch) * about_z(-roll);

    engine::Transform3D out;
    out.basis = glm::mat3(basis);
    out.origin = glm::vec3(glm::dvec3(xz.x, level.value_or(0.0) + heave, xz.y));
    return out;
}

}  // namespace game
