/*
 * Counts the time during which all the asked conditions hold together, and finishes when it
 * reaches the duration. step() stores the result of holds(), which guide() and progress() then
 * read: the guide shows while the conditions fail, the countdown while they hold.
 */
#include "src/missions/moteur/objectives/obj_wait.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjWait::_begin() {
    duration = std::max(0.0, real_of(params(), "secondes", 0.0));
    radius = real_of(params(), "rayon", 25.0);
    // A place that does not resolve leaves the wait anywhere (after its warning).
    place = step_rules::resolve_param(*this, "lieu", false);
    landed_ = bool_of(params(), "pose", false);
    still_ = bool_of(params(), "arrete", false);
}

bool ObjWait::holds() const {
    const MissionWorld* world = step_rules::world_of(*this);
    // Without a world, only a wait that asks for neither a place nor a landing can go on.
    if (!world) return place.empty() && !landed_;
    if (!place.empty()) {
        glm::dvec2 xz;
        if (!step_rules::place_xz(place, xz) || glm::distance(xz, world->player_xz()) > radius) return false;
    }
    const NodeRef v = world->current_vehicle();
    if (landed_ && (!v || !world->vehicle_landed(v))) return false;
    // On foot this test passes, whereas the landed one above needs a vehicle.
    if (still_ && v && glm::length(world->vehicle_velocity(v)) > STILL_SPEED) return false;
    return true;
}

MissionObjective::Status ObjWait::step(double dt) {
    holding = holds();
    // The time must be unbroken: leaving after 9 s of a 10 s wait starts again from 0.
    waited = holding ? waited + dt : 0.0;
    return waited >= duration ? Status::DONE : Status::RUNNING;
}

Json ObjWait::zone() const { return step_rules::place_zone(place, radius); }

Json ObjWait::guide() const { return holding ? Json::object() : step_rules::place_guide(place, "pied"); }

std::string ObjWait::progress() const {
    const std::string text = step_rules::goal_or(*this, words("attendre"));
    return holding ? step_rules::with_seconds(text, duration - waited) : text;
}

}  // namespace game::missions
