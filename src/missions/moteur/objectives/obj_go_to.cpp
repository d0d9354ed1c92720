/*
 * Ends when the player is within a radius of a place and travels the way the step asks for. _begin
 * reads the place, radius and mode; step, zone, guide and progress all work from these. ObjDriveTo
 * builds on the same setup.
 */
#include "src/missions/moteur/objectives/obj_go_to.h"

#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjGoTo::_begin() {
    place = step_rules::resolve_param(*this, "lieu", bool_of(params(), "sur_route", false));
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
    radius = real_of(params(), "rayon", 15.0);
    mode = text_of(params(), "mode", "indifferent");
}

MissionObjective::Status ObjGoTo::step(double /*dt*/) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    // Reached when no "lieu" was given: there is nowhere to go, so the step passes.
    if (place.empty()) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    const bool drives = step_rules::driving(world);
    // Travelling the wrong way holds the step up but does not fail it: with "a_pied", a player who
    // drives into the radius must still get out there.
    if ((mode == "a_pied" && drives) || (mode == "en_vehicule" && !drives)) return Status::RUNNING;
    return world && step_rules::within(place, world->player_xz(), radius) ? Status::DONE : Status::RUNNING;
}

Json ObjGoTo::zone() const { return step_rules::place_zone(place, radius); }

Json ObjGoTo::guide() const {
    // The guide follows how the player travels now, not the mode asked for.
    return step_rules::place_guide(place, step_rules::driving(step_rules::world_of(*this)) ? "route" : "pied");
}

std::string ObjGoTo::progress() const {
    if (place.empty()) return MissionObjective::progress();
    std::string text = step_rules::goal_or(*this, words("aller_a", {step_rules::place_name(*this, place, "la_destination")}));
    // Reminds a player who is still driving that the place must be reached on foot.
    if (mode == "a_pied" && step_rules::driving(step_rules::world_of(*this))) text += words("a_pied");
    return text;
}

}  // namespace game::missions
