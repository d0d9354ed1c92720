/*
 * Waits for the player to come within a radius of a place, and gives more help as the step goes
 * on. _begin finds the place and works out one blurred point near it. hint_level turns the time
 * spent in the step into 0, 1 or 2, and both guide and progress read it, so the marker and the
 * text change together.
 */
#include "src/missions/moteur/objectives/obj_find_zone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/rng.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjFindZone::_begin() {
    place = step_rules::resolve_param(*this, "lieu", false);
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
    radius = real_of(params(), "rayon", 25.0);
    hint_after = real_of(params(), "indice_apres", 120.0);
    const double blur = real_of(params(), "flou", 120.0);
    glm::dvec2 xz;
    if (!step_rules::place_xz(place, xz)) return;
    // The same mission and step give the same point in every run.
    const std::string key = (run() ? run()->id : std::string()) + text_of(params(), "id");
    // The hash is reduced to a whole degree from 0 to 359, then turned into radians.
    const double angle = static_cast<double>(engine::stable_hash(key) % 360U) * std::numbers::pi / 180.0;
    // With the default blur the point lies 120 * 0.6 = 72 m from the place. That is outside the
    // default radius of 25 m, so standing on the hint does not end the step.
    blurred = xz + glm::dvec2(std::cos(angle), std::sin(angle)) * blur * 0.6;
}

int ObjFindZone::hint_level() const {
    // Zero or less shows the place from the start, and keeps the division below from dividing by
    // zero.
    if (hint_after <= 0.0) return 2;
    const double since = run() ? run()->step_elapsed : 0.0;
    // With 120 s: 0 up to 120 s, 1 from 120 s, 2 from 240 s, where the clamp holds it.
    return static_cast<int>(std::clamp(std::floor(since / hint_after), 0.0, 2.0));
}

MissionObjective::Status ObjFindZone::step(double /*dt*/) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (place.empty()) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    if (!world || !step_rules::within(place, world->player_xz(), radius)) return Status::RUNNING;
    // Finding the place ends the step, so the anecdote is said once.
    step_rules::say_line(*this, dict_of(params(), "anecdote"));
    return Status::DONE;
}

Json ObjFindZone::zone() const { return step_rules::place_zone(place, radius); }

Json ObjFindZone::guide() const {
    switch (hint_level()) {
        case 0:
            return Json::object();
        case 1: {
            Json g = step_rules::place_guide(place, "pied");
            if (g.empty()) return g;
            // The guide is built for the true place, so its coordinates must be overwritten or the
            // marker would give the place away.
            g["xz"] = xz_json(blurred);
            glm::dvec3 p;
            // Only x and z are blurred; the height stays that of the place.
            if (point_of(place, "position", p)) g["position"] = point_json({blurred.x, p.y, blurred.y});
            g["label"] = words("zone.par_ici");
            return g;
        }
        default:
            return step_rules::place_guide(place, "pied");
    }
}

std::string ObjFindZone::progress() const {
    std::string text = step_rules::goal_or(*this, words("zone.trouver"));
    if (hint_level() == 1) text += words("zone.indice");
    return text;
}

}  // namespace game::missions
