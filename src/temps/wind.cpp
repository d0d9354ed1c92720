/*
 * Turns cover, rain and day into a strength and a direction, and sends each to the shaders only
 * when it has moved far enough from the value last recorded. apply does the work; strength and
 * direction read back the record, which clear resets.
 */
#include "src/temps/wind.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

constexpr double GOLDEN_ANGLE = 2.39996;  // radians

// Both starting values are out of reach, strength being at least 1 and direction of length 1, so
// the first apply exceeds EPSILON.
double published_strength = -1.0;
glm::dvec2 published_direction{0.0};

}  // namespace

double Wind::strength_for(double cover, double rain) {
    return 1.0 + 0.35 * std::clamp(cover, 0.0, 1.0) + 0.6 * std::clamp(rain, 0.0, 1.0);
}

glm::dvec2 Wind::direction_for(double day) {
    // The angle scatters successive days across the swing. Day 0 has no swing: from 250 degrees,
    // the wind blows toward 70, about (0.94, -0.34).
    const double from = PREVAILING_FROM + DAY_SWING * std::sin(std::floor(day) * GOLDEN_ANGLE);
    const double toward = (from + 180.0) * std::numbers::pi / 180.0;
    return {std::sin(toward), -std::cos(toward)};
}

void Wind::apply(double cover, double rain, double day) {
    const double s = strength_for(cover, rain);
    const glm::dvec2 d = direction_for(day);
    engine::render::RenderServer* server = engine::World3D::current().render;
    // The comparison is with the recorded value, so slow drifts add up until they pass EPSILON.
    if (std::abs(s - published_strength) > EPSILON) {
        published_strength = s;
        if (server) server->global_shader_parameter_set("wind_strength", static_cast<float>(s));
    }
    if (glm::distance(d, published_direction) > EPSILON) {
        published_direction = d;
        if (server) server->global_shader_parameter_set("wind_direction", glm::vec2(d));
    }
}

double Wind::strength() { return published_strength; }

glm::dvec2 Wind::direction() { return published_direction; }

void Wind::clear() {
    published_strength = -1.0;
    published_direction = glm::dvec2(0.0);
}

}  // namespace game
