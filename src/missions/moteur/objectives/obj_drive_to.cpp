/*
 * Ends when the player's car has stopped within a radius of the place. ObjGoTo finds the place and
 * notes whether it was lost; step then picks the car that counts and leaves the stop test to
 * stopped_near.
 */
#include "src/missions/moteur/objectives/obj_drive_to.h"

#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjDriveTo::_begin() {
    // The base must run first: it sets radius too, with a default of 15 m that the next line
    // replaces by 30 m.
    ObjGoTo::_begin();
    radius = real_of(params(), "rayon", 30.0);
}

MissionObjective::Status ObjDriveTo::step(double dt) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    // A step that names no place has nothing to reach and passes.
    if (place.empty()) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    NodeRef car = step_rules::driving(world) ? world->driven_car() : NodeRef{};
    if (const Json* wanted = find_key(params(), "cible"); wanted && wanted->is_string() && car) {
        const NodeRef own = run() ? run()->vehicle(wanted->get_ref<const std::string&>()) : NodeRef{};
        // In any car but the named one the player counts as having no car; a named car the run
        // does not have rules out all of them.
        if (!own || own.object_id() != car.object_id()) car = NodeRef{};
    }
    glm::dvec2 xz;
    if (!step_rules::place_xz(place, xz)) return Status::RUNNING;
    return stopped_near(car, xz, radius, dt, stopped_s_) ? Status::DONE : Status::RUNNING;
}

Json ObjDriveTo::guide() const { return step_rules::place_guide(place, "route"); }

std::string ObjDriveTo::progress() const {
    if (place.empty()) return MissionObjective::progress();
    std::string text = step_rules::goal_or(*this, words("conduire", {step_rules::place_name(*this, place, "la_destination")}));
    // On foot, the goal also gets the reminder to be in a car.
    if (!step_rules::driving(step_rules::world_of(*this))) text += words("en_voiture");
    return text;
}

}  // namespace game::missions
