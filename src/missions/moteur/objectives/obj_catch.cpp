/*
 * Plays a chase: _begin reads the person's role and the escape path, step keeps the chase going
 * and decides its end, and on_action is the player's grab. The flags walking, fighting and caught
 * carry the state between calls. on_action either sets caught, which the next step reports as
 * DONE, or starts a fight whose outcome step polls.
 */
#include "src/missions/moteur/objectives/obj_catch.h"

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjCatch::_begin() {
    role = text_of(params(), "acteur");
    (void)step_rules::path_points(*this, "lieux", false, points);
}

MissionObjective::Status ObjCatch::step(double /*dt*/) {
    if (caught) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    glm::dvec2 at;
    if (!world || !service() || !step_rules::actor_xz(*this, role, at)) return Status::RUNNING;
    // The order is repeated on each step until it is accepted; walking then stops further orders.
    if (!walking && !points.empty()) walking = service()->walk_actor(role, points, real_of(params(), "vitesse", SPEED));
    if (fighting) {
        caught = service()->fight_won(role);
        return caught ? Status::DONE : Status::RUNNING;
    }
    // Reaching the end is not enough to escape: with the runner 2 m from the last point, a player
    // within reach keeps the step running and can still act. Without a path there is no escape.
    if (!points.empty()) {
        const glm::dvec3& last = points.back();
        if (glm::distance(at, glm::dvec2(last.x, last.z)) <= ARRIVE &&
            !step_rules::in_reach(*this, role, world->player_xz(), reach())) {
            set_fail_reason("enfui");
            return Status::FAILED;
        }
    }
    return Status::RUNNING;
}

Json ObjCatch::guide() const {
    glm::dvec2 xz;
    if (!step_rules::actor_xz(*this, role, xz)) return Json::object();
    return Json{{"xz", xz_json(xz)}, {"mode", "pied"}, {"label", step_rules::actor_name(*this, role)}};
}

std::string ObjCatch::progress() const {
    return step_rules::goal_or(*this, words("rattraper", {step_rules::actor_name(*this, role)}));
}

std::string ObjCatch::action_hint(glm::dvec2 at) const {
    if (caught || fighting || !step_rules::in_reach(*this, role, at, reach())) return "";
    return words("action.arreter", {step_rules::actor_name(*this, role)});
}

bool ObjCatch::on_action(glm::dvec2 at) {
    if (caught || fighting || !service() || !step_rules::in_reach(*this, role, at, reach())) return false;
    // If the fight cannot start, the person is caught at once, as without "combat".
    if (bool_of(params(), "combat") && service()->fight(role)) {
        fighting = true;  // the fight decides; the engine calms the actor at the run's end
        return true;
    }
    caught = true;
    service()->hold_actor(role);
    step_rules::say_line(*this, dict_of(params(), "replique"));
    return true;
}

}  // namespace game::missions
