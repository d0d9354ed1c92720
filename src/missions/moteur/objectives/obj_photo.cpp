/*
 * Judges whether a photograph of the place would be accepted from where the player stands, and
 * takes it when the player acts. `step` only refreshes `problem` for the progress text;
 * `on_action` does the shooting and sets `done`, which the next step turns into success. The hint
 * and the action share the `framing` test, so the hint appears just where the action would work.
 */
#include "src/missions/moteur/objectives/obj_photo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

// The angle comes from the dot product over both lengths. Rounding can push that ratio past 1,
// where `acos` gives NaN, hence the clamp. A line along (1, 0, 0) against a direction (1, 0, 1)
// gives 0.707, so 45 degrees.
bool ObjPhoto::framed(glm::dvec3 origin, glm::dvec3 direction, glm::dvec3 aim, double angle_deg) {
    const glm::dvec3 line = aim - origin;
    const double a = glm::length(line);
    const double b = glm::length(direction);
    if (a < 0.01 || b < 0.01) return false;
    const double cosine = std::clamp(glm::dot(line, direction) / (a * b), -1.0, 1.0);
    return std::acos(cosine) * 180.0 / std::numbers::pi <= angle_deg;
}

void ObjPhoto::_begin() {
    place = step_rules::resolve_param(*this, "lieu", false);
    // A named place that does not resolve fails the step, while a step naming none is done at
    // once.
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
}

std::string ObjPhoto::framing(glm::dvec2 at) const {
    const MissionWorld* world = step_rules::world_of(*this);
    if (world && world->current_vehicle()) return "vehicule";
    glm::dvec2 xz;
    if (!step_rules::place_xz(place, xz)) return "loin";
    const double d = glm::distance(xz, at);
    if (d > real_of(params(), "distance_max", DISTANCE_MAX)) return "loin";
    if (d < real_of(params(), "distance_min", DISTANCE_MIN)) return "pres";
    const Json view = world ? world->view() : Json::object();
    glm::dvec3 origin;
    glm::dvec3 direction;
    // Without a view there is no angle to test, so distance alone decides.
    if (!point_of(view, "origine", origin) || !point_of(view, "direction", direction)) return "";
    glm::dvec3 aim;
    (void)step_rules::place_point(place, aim);
    // The raised aim matters most up close. For a level view from the height of the place, 6 m up
    // is about 17 degrees at 20 m, inside the default 22, but 31 degrees at 10 m.
    aim.y += real_of(params(), "hauteur", 6.0);
    return framed(origin, direction, aim, real_of(params(), "angle", ANGLE)) ? "" : "cadre";
}

void ObjPhoto::shoot() {
    // Set before the run is checked, so the step ends even without a run to count the photograph.
    done = true;
    if (!run()) return;
    run()->facts["photos"] = whole_of(run()->facts, "photos") + 1;
    step_rules::say_line(*this, dict_of(params(), "anecdote"));
}

std::string ObjPhoto::subject() const {
    const Json* name = find_key(params(), "nom");
    if (name && run()) return run()->text(*name);
    return step_rules::place_name(*this, place, "le_lieu");
}

MissionObjective::Status ObjPhoto::step(double /*dt*/) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (place.empty() || done) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    if (world) problem = framing(world->player_xz());
    return Status::RUNNING;
}

Json ObjPhoto::zone() const { return step_rules::place_zone(place, real_of(params(), "distance_max", DISTANCE_MAX)); }

Json ObjPhoto::guide() const {
    Json g = step_rules::place_guide(place, "pied");
    if (!g.empty()) g["label"] = step_rules::place_name(*this, place, "le_lieu");
    return g;
}

std::string ObjPhoto::progress() const {
    std::string text = step_rules::goal_or(*this, words("photographier", {subject()}));
    if (problem == "pres") text += words("photo.pres");
    if (problem == "cadre") text += words("photo.cadre");
    if (problem == "vehicule") text += words("a_pied");
    return text;
}

std::string ObjPhoto::action_hint(glm::dvec2 at) const {
    if (done || place.empty() || !framing(at).empty()) return "";
    return words("action.photographier", {subject()});
}

bool ObjPhoto::on_action(glm::dvec2 at) {
    // Framing is worked out afresh for `at`, since `problem` dates from the last step.
    if (done || place.empty() || !framing(at).empty()) return false;
    shoot();
    return true;
}

}  // namespace game::missions
