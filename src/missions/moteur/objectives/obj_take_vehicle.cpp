/*
 * Compares the vehicle the player is in with the kind read when the step begins. Nothing is
 * remembered between ticks, so the step ends on the first tick that finds a match.
 */
#include "src/missions/moteur/objectives/obj_take_vehicle.h"

#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjTakeVehicle::_begin() { kind_ = text_of(params(), "genre", "voiture"); }

MissionObjective::Status ObjTakeVehicle::step(double /*dt*/) {
    const MissionWorld* world = step_rules::world_of(*this);
    // A car must be driven, so a ride as passenger does not count; other kinds only need to be the
    // current vehicle.
    if (kind_ == "voiture") return step_rules::driving(world) ? Status::DONE : Status::RUNNING;
    const NodeRef v = world ? world->current_vehicle() : NodeRef{};
    if (!v) return Status::RUNNING;
    return kind_ == "tout" || world->vehicle_kind(v) == kind_ ? Status::DONE : Status::RUNNING;
}

Json ObjTakeVehicle::guide() const {
    const std::string name = text_of(params(), "vehicule");
    const MissionWorld* world = step_rules::world_of(*this);
    glm::dvec2 xz;
    // The named vehicle only feeds the guide: step() accepts another one of the right kind.
    if (name.empty() || !world || !node_xz(world->find_vehicle(name), xz)) return Json::object();
    const Json* label = find_key(params(), "nom");
    return Json{{"xz", xz_json(xz)}, {"mode", "pied"}, {"label", label && run() ? run()->text(*label) : name}};
}

std::string ObjTakeVehicle::progress() const { return step_rules::goal_or(*this, words("prendre_vehicule." + kind_)); }

}  // namespace game::missions
