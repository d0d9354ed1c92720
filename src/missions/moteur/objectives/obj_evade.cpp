/*
 * Waits for the player's wanted level to fall to zero, within a time limit if the step sets one.
 * _begin may raise the level first; step then counts the time and writes the facts "seme" and
 * "temps_seme" on success.
 */
#include "src/missions/moteur/objectives/obj_evade.h"

#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjEvade::_begin() {
    MissionWorld* world = step_rules::world_of(*this);
    const int stars = static_cast<int>(whole_of(params(), "etoiles", 0));
    // The level is only ever raised: with "etoiles" at 2, a player at 3 stays at 3.
    if (world && stars > world->wanted_level()) world->set_wanted(stars);
}

MissionObjective::Status ObjEvade::step(double dt) {
    const MissionWorld* world = step_rules::world_of(*this);
    if (!world || !run()) return Status::RUNNING;
    time += dt;
    // Tested before the limit, so losing the police on the very step that passes the limit still
    // succeeds. A player who is not wanted passes at the first step.
    if (world->wanted_level() <= 0) {
        run()->facts["seme"] = 1;
        run()->facts["temps_seme"] = time;
        return Status::DONE;
    }
    // Without a "delai" the step can last forever.
    if (has_real(params(), "delai") && time > real_of(params(), "delai")) {
        set_fail_reason("pas_seme");
        return Status::FAILED;
    }
    return Status::RUNNING;
}

std::string ObjEvade::progress() const {
    std::string text = step_rules::goal_or(*this, words("semer"));
    const MissionWorld* world = step_rules::world_of(*this);
    const int stars = world ? world->wanted_level() : 0;
    if (stars <= 0) return text;
    std::string shown;
    for (int i = 0; i < stars; ++i) shown += "★";
    return text + " (" + shown + ", " + words(world->police_sees_player() ? "semer.vu" : "semer.cherche") + ")";
}

}  // namespace game::missions
