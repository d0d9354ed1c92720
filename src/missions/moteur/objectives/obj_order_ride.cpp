/*
 * Ends when the player, out of any vehicle or transport, is near the destination after riding in a
 * vehicle of the expected kind. The ride is remembered in a flag that stays set, and a start close
 * enough sets it at once. The start may also top up the player's money, guarded by a saved unlock.
 */
#include "src/missions/moteur/objectives/obj_order_ride.h"

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjOrderRide::_begin() {
    place = step_rules::resolve_param(*this, "lieu", false);
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
    radius = real_of(params(), "rayon", DEFAULT_RADIUS);
    const MissionWorld* world = step_rules::world_of(*this);
    // This waives the ride, not the arrival: a player starting 200 m away must still come within
    // the default 80 m.
    if (world && step_rules::within(place, world->player_xz(), NEAR_START)) rode = true;
    give_advance();
}

// The advance is given once per mission, replayed or not: the unlock is saved with the progress.
void ObjOrderRide::give_advance() {
    const int64_t advance = whole_of(params(), "avance", 0);
    MissionWorld* world = step_rules::world_of(*this);
    if (advance <= 0 || !world || !run() || !service()) return;
    // The text before "%s" is joined to the mission id, so a mission "m1" gives
    // "avance_course_m1".
    std::string flag(ADVANCE_FLAG.substr(0, ADVANCE_FLAG.find("%s")));
    flag += run()->id;
    if (service()->has_unlock(flag)) return;
    service()->progress().grant(flag);
    const int64_t held = world->money();
    // The advance tops up to an amount: with 50 asked, a player holding 20 gets 30 and one holding
    // 60 gets nothing. The unlock is granted in both cases.
    if (held < advance) world->pay(advance - held);
}

MissionObjective::Status ObjOrderRide::step(double /*dt*/) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (place.empty()) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    if (!world) return Status::RUNNING;
    const NodeRef vehicle = world->current_vehicle();
    aboard = vehicle && world->vehicle_kind(vehicle) == KIND;
    if (aboard) rode = true;
    // Driving past the destination is not enough; the player has to get out first.
    if (vehicle || world->transport()) return Status::RUNNING;
    return rode && step_rules::within(place, world->player_xz(), radius) ? Status::DONE : Status::RUNNING;
}

Json ObjOrderRide::zone() const { return step_rules::place_zone(place, radius); }

Json ObjOrderRide::guide() const {
    Json g = step_rules::place_guide(place, "pied");
    if (!g.empty()) g["label"] = step_rules::place_name(*this, place, "la_destination");
    return g;
}

std::string ObjOrderRide::progress() const {
    const std::string name = step_rules::place_name(*this, place, "la_destination");
    // aboard is tested first because rode is also true during the ride.
    if (aboard) return words("commander_course.en_route", {name});
    if (rode) return words("commander_course.rejoindre", {name});
    return step_rules::goal_or(*this, words("commander_course", {name}));
}

}  // namespace game::missions
