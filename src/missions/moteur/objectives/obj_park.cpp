/*
 * Judges whether the driven car is properly parked and ends once it has stayed so for a set time.
 * The check returns the first problem it finds, or an empty text; step() stores that result, which
 * drives both the hold timer and the hint added to the progress text.
 */
#include "src/missions/moteur/objectives/obj_park.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/scene3d/node3d.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

std::string ObjPark::check(NodeRef car, glm::dvec3 velocity, glm::dvec2 at, double r, const Json& params) {
    glm::dvec2 xz;
    if (!node_xz(car, xz) || glm::distance(xz, at) > r) return "loin";
    if (glm::length(velocity) > STOP_SPEED) return "vite";
    const Json* cap = find_key(params, "cap");
    // Without a numeric "cap" the angle does not matter, and position and speed are enough.
    if (!cap || !cap->is_number()) return "";
    const glm::vec3 f = car.get()->as_node3d()->global_transform().basis[2];
    // Degrees, with 0 when this axis points to -z and 90 when it points to +x.
    const double heading = std::atan2(static_cast<double>(f.x), -static_cast<double>(f.z)) * 180.0 / std::numbers::pi;
    // Brings the difference into -180 to 180: a heading of -170 against a cap of 170 gives -340,
    // then 20.
    double error = std::fmod(heading - cap->get<double>(), 360.0);
    if (error > 180.0) error -= 360.0;
    if (error < -180.0) error += 360.0;
    error = std::abs(error);
    // A car at 175 degrees from the bay is 5 off when reversed in, so the error never exceeds 90.
    error = std::min(error, 180.0 - error);  // nose in or nose out
    return error > real_of(params, "tolerance", DEFAULT_TOLERANCE) ? "travers" : "";
}

void ObjPark::_begin() {
    place = step_rules::resolve_param(*this, "lieu", false);
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
    radius = real_of(params(), "rayon", DEFAULT_RADIUS);
    Json at = step_rules::marker_at(place, radius);
    if (at.empty()) return;
    // The box lies along the bay's heading; without one it lies north-south.
    at["yaw"] = has_real(params(), "cap") ? -real_of(params(), "cap") * std::numbers::pi / 180.0 : 0.0;
    place_prop("place", at);
}

MissionObjective::Status ObjPark::step(double dt) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (place.empty()) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    const NodeRef car = world ? world->driven_car() : NodeRef{};
    const glm::dvec3 velocity = car ? world->vehicle_velocity(car) : glm::dvec3(0.0);
    glm::dvec2 bay;
    problem = step_rules::place_xz(place, bay) ? check(car, velocity, bay, radius, params()) : "loin";
    // One bad step resets the timer, so the car must stay well placed without a break.
    held = problem.empty() ? held + dt : 0.0;
    return held >= HOLD_S ? Status::DONE : Status::RUNNING;
}

// The zone reaches 4 m beyond the radius that the check accepts.
Json ObjPark::zone() const { return step_rules::place_zone(place, radius + 4.0); }

Json ObjPark::guide() const {
    return step_rules::place_guide(place, step_rules::driving(step_rules::world_of(*this)) ? "route" : "pied");
}

std::string ObjPark::progress() const {
    std::string text = step_rules::goal_or(*this, words("se_garer"));
    // Being too far away adds no hint; only speed and angle do.
    if (problem == "vite") text += words("garer.vite");
    if (problem == "travers") text += words("garer.travers");
    return text;
}

}  // namespace game::missions
