/*
 * Ends when the player's current vehicle is landed within the radius of the resolved place, for
 * which a ring prop is placed at the start. step() checks afresh each time and keeps no progress.
 */
#include "src/missions/moteur/objectives/obj_land.h"

#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjLand::_begin() {
    place = step_rules::resolve_param(*this, "lieu", false);
    // A "lieu" that was given but not resolved fails the step, while a missing one ends it as
    // done.
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
    radius = real_of(params(), "rayon", 30.0);
    if (!place.empty()) place_prop("zone", step_rules::marker_at(place, radius));
}

MissionObjective::Status ObjLand::step(double /*dt*/) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (place.empty()) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    const NodeRef v = world ? world->current_vehicle() : NodeRef{};
    glm::dvec2 xz;
    // Without a world the vehicle is empty, so the first test also keeps the world pointer from
    // being used.
    if (!v || !world->vehicle_landed(v) || !node_xz(v, xz)) return Status::RUNNING;
    return step_rules::within(place, xz, radius) ? Status::DONE : Status::RUNNING;
}

Json ObjLand::zone() const { return step_rules::place_zone(place, radius); }
Json ObjLand::guide() const { return step_rules::place_guide(place, "pied"); }
std::string ObjLand::progress() const { return step_rules::goal_or(*this, words("se_poser")); }

}  // namespace game::missions
