/*
 * Runs a timed defence of a circular zone. One timer adds up the time spent inside and keeps its
 * value when the player leaves; a second one measures the current absence and fails the step when
 * it grows too long. Actors are turned hostile once the player has entered, and the step also ends
 * early when they are all out of the fight.
 */
#include "src/missions/moteur/objectives/obj_hold_zone.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjHoldZone::_begin() {
    place = step_rules::resolve_param(*this, "lieu", false);
    // An absent "lieu" and one that does not resolve both leave the place empty; step() ends the
    // first as done and the second as failed.
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
    radius = real_of(params(), "rayon", DEFAULT_RADIUS);
    duration = std::max(0.0, real_of(params(), "secondes", 30.0));
    for (const Json& role : list_of(params(), "acteurs")) {
        if (role.is_string()) roles.push_back(role.get<std::string>());
    }
    hostile.assign(roles.size(), false);
    tried_.assign(roles.size(), false);
    // Attackers strike at once and give up farther than three radii from where they stood.
    options_ = Json{{"provoque", true}, {"laisse", radius * 3.0}};
}

bool ObjHoldZone::out_of_fight(const std::string& role) const {
    return service() && service()->hostile_state(role) == "hors_combat";
}

MissionObjective::Status ObjHoldZone::step(double dt) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (place.empty()) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    if (!world || !run() || !service()) return Status::RUNNING;
    glm::dvec2 xz;
    (void)step_rules::place_xz(place, xz);
    inside = glm::distance(world->player_xz(), xz) <= radius;
    if (inside || held > 0.0) {
        // An actor not present yet stays untried and is looked for again on the next step, while
        // make_hostile is called once per role.
        for (size_t i = 0; i < roles.size(); ++i) {
            if (tried_[i] || !run()->actor(roles[i])) continue;
            tried_[i] = true;
            hostile[i] = service()->make_hostile(roles[i], options_);
        }
    }
    if (inside) {
        // Leaving does not reset held: 12 s inside, 5 s out, then 18 s inside reach the default 30
        // s.
        held += dt;
        outside = 0.0;
    } else if (held > 0.0) {
        outside += dt;
        if (outside > real_of(params(), "hors_s", OUT_MAX)) {
            set_fail_reason("zone_quittee");
            return Status::FAILED;
        }
    }
    if (held >= duration) return Status::DONE;
    // all_of is true for an empty list, so without the first test a zone with no actors would end
    // at once.
    if (!roles.empty() && std::all_of(roles.begin(), roles.end(), [this](const std::string& r) { return out_of_fight(r); })) {
        return Status::DONE;
    }
    return Status::RUNNING;
}

Json ObjHoldZone::zone() const { return step_rules::place_zone(place, radius); }

Json ObjHoldZone::guide() const {
    if (inside) return Json::object();
    Json g = step_rules::place_guide(place, "pied");
    if (!g.empty()) g["label"] = step_rules::place_name(*this, place, "le_lieu");
    return g;
}

std::string ObjHoldZone::progress() const {
    const std::string text = step_rules::goal_or(*this, words("tenir_zone"));
    if (held <= 0.0) return text;
    if (!inside) return words("tenir_zone.hors", {text});
    return step_rules::with_seconds(text, duration - held);
}

void ObjHoldZone::cleanup() {
    MissionObjective::cleanup();
    if (!service()) return;
    for (size_t i = 0; i < roles.size(); ++i) {
        // Actors already out of the fight, or that never became hostile, are left as they are.
        if (hostile[i] && !out_of_fight(roles[i])) {
            service()->calm_actor(roles[i]);
            service()->hold_actor(roles[i]);
        }
    }
}

}  // namespace game::missions
