/*
 * Ends when the player is far enough from a starting point and from the pursuers still in the
 * fight. _begin sets the origin and the roles; away gives the one distance that both step and
 * progress use.
 */
#include "src/missions/moteur/objectives/obj_flee.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjFlee::_begin() {
    distance = real_of(params(), "distance", DISTANCE);
    for (const Json& role : list_of(params(), "acteurs")) {
        if (role.is_string()) roles.push_back(role.get<std::string>());
    }
    const MissionWorld* world = step_rules::world_of(*this);
    // The player's position is the fallback origin; a "lieu" that resolves replaces it.
    if (world) origin = world->player_xz();
    (void)step_rules::place_xz(step_rules::resolve_param(*this, "lieu", false), origin);
}

double ObjFlee::away() const {
    const MissionWorld* world = step_rules::world_of(*this);
    // Zero keeps a positive distance from being reached while there is no world or service.
    if (!world || !service()) return 0.0;
    const glm::dvec2 at = world->player_xz();
    double least = glm::distance(at, origin);
    for (const std::string& role : roles) {
        glm::dvec2 xz;
        // Pursuers without a position or out of the fight no longer hold the player back.
        if (!step_rules::actor_xz(*this, role, xz) || service()->hostile_state(role) == "hors_combat") continue;
        // The nearest one decides: 120 m from the origin but 60 m from a pursuer gives 60.
        least = std::min(least, glm::distance(at, xz));
    }
    return least;
}

MissionObjective::Status ObjFlee::step(double dt) {
    time += dt;
    // Tested before the limit, so getting away on the last step still counts.
    if (away() >= distance) return Status::DONE;
    if (has_real(params(), "delai") && time > real_of(params(), "delai")) {
        set_fail_reason("rattrape");
        return Status::FAILED;
    }
    return Status::RUNNING;
}

std::string ObjFlee::progress() const {
    const std::string text = step_rules::goal_or(*this, words("fuir"));
    // The metres are cut, not rounded: with 0.5 m left the text says 0 m while the step still
    // runs.
    const auto metres = static_cast<long long>(std::max(0.0, distance - away()));
    return text + " (" + std::to_string(metres) + " m)";
}

}  // namespace game::missions
