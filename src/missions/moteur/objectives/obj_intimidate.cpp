/*
 * Makes one actor give in, by blows or by the interact key. The first step that finds the actor
 * tries to make it hostile, and the result picks the path: if that worked, step() watches the
 * hits, otherwise the action methods open up. Both paths end in the same method, which sets the
 * flag that step() reads.
 */
#include "src/missions/moteur/objectives/obj_intimidate.h"

#include <algorithm>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjIntimidate::_begin() {
    role = text_of(params(), "acteur");
    blows = static_cast<int>(std::max<int64_t>(1, whole_of(params(), "coups", 2)));
}

void ObjIntimidate::give_in() {
    // Set before the null check, so the step still ends when the run or the service is gone.
    _done = true;
    if (!run() || !service()) return;
    run()->facts["intimide"] = 1;
    service()->calm_actor(role);
    service()->hold_actor(role);
    step_rules::say_line(*this, dict_of(params(), "replique"));
}

MissionObjective::Status ObjIntimidate::step(double /*dt*/) {
    if (_done) return Status::DONE;
    if (!run() || !service()) return Status::RUNNING;
    // The attempt is made once, and waits until the actor exists in the run.
    if (!tried && run()->actor(role)) {
        tried = true;
        // A passive hostile never attacks and, with that resistance, never goes down for good.
        armed = service()->make_hostile(role, Json{{"passif", true}, {"resistance", 99}});
    }
    // Being knocked out also counts, even with fewer hits than asked.
    if (armed && (service()->actor_hits(role) >= blows || service()->hostile_state(role) == "hors_combat")) {
        give_in();
        return Status::DONE;
    }
    return Status::RUNNING;
}

bool ObjIntimidate::peaceful(glm::dvec2 at) const {
    // The key needs a failed attempt, not just a missing one: before tried is set, step() could
    // still arm the actor.
    return !_done && tried && !armed && step_rules::in_reach(*this, role, at, REACH);
}

std::string ObjIntimidate::action_hint(glm::dvec2 at) const {
    return peaceful(at) ? words("action.intimider", {step_rules::actor_name(*this, role)}) : "";
}

bool ObjIntimidate::on_action(glm::dvec2 at) {
    if (!peaceful(at)) return false;
    give_in();
    return true;
}

Json ObjIntimidate::guide() const {
    glm::dvec2 xz;
    // The role's place is used only when the actor has no position; if neither is known, no guide
    // is shown.
    if (!step_rules::actor_xz(*this, role, xz) && !step_rules::place_xz(step_rules::role_place(*this, role), xz)) {
        return Json::object();
    }
    return Json{{"xz", xz_json(xz)}, {"mode", "pied"}, {"label", step_rules::actor_name(*this, role)}};
}

std::string ObjIntimidate::progress() const {
    return step_rules::goal_or(*this, words("intimider", {step_rules::actor_name(*this, role)}));
}

void ObjIntimidate::cleanup() {
    MissionObjective::cleanup();
    // After giving in the actor has already been calmed and held, so only an unfinished fight is
    // calmed here.
    if (armed && !_done && service()) service()->calm_actor(role);
}

}  // namespace game::missions
