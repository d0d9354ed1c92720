/*
 * Runs in one of two modes, chosen by whether "atteindre" holds a number: reach that many stars,
 * or stay under a limit for some seconds. Both step() and progress() make this test first, so
 * "atteindre" wins when both are given.
 */
#include "src/missions/moteur/objectives/obj_wanted.h"

#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

MissionObjective::Status ObjWanted::step(double dt) {
    const MissionWorld* world = step_rules::world_of(*this);
    if (!world) return Status::RUNNING;
    const int stars = world->wanted_level();
    if (has_real(params(), "atteindre")) return stars >= whole_of(params(), "atteindre") ? Status::DONE : Status::RUNNING;
    // With a limit of 2, one star still lets the time run and two fail the step at once. The
    // default of 1 tolerates no star.
    if (stars >= whole_of(params(), "rester_sous", 1)) {
        set_fail_reason("trop_d_etoiles");
        return Status::FAILED;
    }
    time += dt;
    return time >= real_of(params(), "secondes", 0.0) ? Status::DONE : Status::RUNNING;
}

std::string ObjWanted::progress() const {
    if (has_real(params(), "atteindre")) {
        return step_rules::goal_or(*this, words("recherche.atteindre", {std::to_string(whole_of(params(), "atteindre"))}));
    }
    return step_rules::with_seconds(step_rules::goal_or(*this, words("recherche.rester_sous")),
                                    real_of(params(), "secondes", 0.0) - time);
}

}  // namespace game::missions
