/*
 * Handles both picking up and handing over an item with one set of methods, told apart by a flag
 * read at the start. The target position comes from a single method, so the zone, the guide and
 * the reach test agree. The interact key does the work: it updates the run's facts and sets the
 * done flag, which step() merely reports. A pickup at a place also owns a marker, removed on
 * pickup or at cleanup.
 */
#include "src/missions/moteur/objectives/obj_item.h"

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjItem::_begin() {
    deliver = text_of(params(), "type") == "livrer";
    item = text_of(params(), "objet", "objet");
    role = text_of(params(), "acteur");
    place = step_rules::resolve_param(*this, "lieu", false);
    // A marker is shown just for an item lying at a place; one held by an actor or being delivered
    // has none.
    if (!deliver && role.empty() && !place.empty() && service()) {
        box_ = service()->show_marker("objet", step_rules::marker_at(place, real_of(params(), "rayon", REACH)));
    }
}

bool ObjItem::spot(glm::dvec2& out) const {
    if (role.empty()) return step_rules::place_xz(place, out);
    if (step_rules::actor_xz(*this, role, out)) return true;
    return step_rules::place_xz(step_rules::role_place(*this, role), out);
}

std::string ObjItem::item_name() const {
    const Json* name = find_key(params(), "nom");
    return name && run() ? run()->text(*name) : item;
}

bool ObjItem::reach(glm::dvec2 at) const {
    glm::dvec2 xz;
    // The player must be on foot, and spot() has to succeed first because it fills the position
    // that the distance uses.
    return spot(xz) && step_rules::on_foot(step_rules::world_of(*this)) &&
           glm::distance(xz, at) <= real_of(params(), "rayon", REACH);
}

MissionObjective::Status ObjItem::step(double /*dt*/) { return done ? Status::DONE : Status::RUNNING; }

Json ObjItem::zone() const {
    glm::dvec2 xz;
    // This radius is fixed and separate from "rayon", which sets how close the player must be to
    // act.
    return spot(xz) ? Json{{"xz", xz_json(xz)}, {"rayon", ZONE_RADIUS}} : Json::object();
}

Json ObjItem::guide() const {
    glm::dvec2 xz;
    if (!spot(xz)) return Json::object();
    const std::string label = role.empty() ? step_rules::place_name(*this, place, "le_lieu")
                                           : step_rules::actor_name(*this, role);
    return Json{{"xz", xz_json(xz)}, {"mode", "pied"}, {"label", label}};
}

std::string ObjItem::progress() const {
    return step_rules::goal_or(*this, words(deliver ? "livrer" : "ramasser", {item_name()}));
}

std::string ObjItem::action_hint(glm::dvec2 at) const {
    if (done || !reach(at)) return "";
    if (!deliver) return words("action.prendre", {item_name()});
    if (!role.empty()) return words("action.donner", {item_name(), step_rules::actor_name(*this, role)});
    return words("action.deposer", {item_name()});
}

bool ObjItem::on_action(glm::dvec2 at) {
    if (done || !reach(at) || !run()) return false;
    done = true;
    Json& facts = run()->facts;
    if (deliver) {
        // Handing over clears the carried item and adds to a running total, so "livres" goes from
        // 2 to 3.
        facts.erase("porte");
        facts["livres"] = whole_of(facts, "livres") + 1;
    } else {
        facts["porte"] = item;
        if (box_ != 0 && service()) service()->remove_marker(box_);
        // Zero means no marker, so the later cleanup does not remove the same one again.
        box_ = 0;
    }
    return true;
}

void ObjItem::cleanup() {
    MissionObjective::cleanup();
    if (box_ != 0 && service()) service()->remove_marker(box_);
    box_ = 0;
}

}  // namespace game::missions
