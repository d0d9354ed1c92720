/*
 * Resolves the listed places once at the start, then on each step ticks off those the player comes
 * within `radius` of, until none is left. `passed` runs parallel to `points`, and the first
 * unticked index decides the zone, the guide and the progress text. Reaching the end says the
 * step's line once.
 */
#include "src/missions/moteur/objectives/obj_pass_by.h"

#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjPassBy::_begin() {
    radius = real_of(params(), "rayon", 60.0);
    ordered_ = bool_of(params(), "ordre", true);
    const Json& refs = list_of(params(), "lieux");
    for (const Json& ref : refs) {
        // A reference that is not a string is warned about and yields an empty point, so the
        // `continue` below skips it before `get_ref`, which throws on a non-string.
        Json point = ref.is_string() ? step_rules::resolve(*this, ref.get_ref<const std::string&>(), false) : Json::object();
        if (!ref.is_string()) step_rules::warn_unknown_place(*this, ref.dump());
        if (point.empty()) continue;
        Json twin = target(ref.get_ref<const std::string&>(), true);
        // The driving guide reads "route"; a place without a kerb twin serves as its own.
        point["route"] = twin.empty() ? point : std::move(twin);
        points.push_back(std::move(point));
    }
    passed.assign(points.size(), false);
    // Only a list from which nothing resolved fails the step. An empty list is done at once, and a
    // partly resolved one goes on with the places it has.
    lost_all_ = points.empty() && !refs.empty();
}

int ObjPassBy::next_point() const {
    for (size_t i = 0; i < points.size(); ++i) {
        if (!passed[i]) return static_cast<int>(i);
    }
    return -1;
}

MissionObjective::Status ObjPassBy::step(double /*dt*/) {
    if (lost_all_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    const MissionWorld* world = step_rules::world_of(*this);
    if (world) {
        const glm::dvec2 at = world->player_xz();
        for (size_t i = 0; i < points.size(); ++i) {
            if (passed[i]) continue;
            if (step_rules::within(points[i], at, radius)) {
                passed[i] = true;
            } else if (ordered_) {
                // In order, the first unticked place out of reach ends the search: with the player
                // at place 2 while place 1 is unticked and far, nothing is ticked. Places whose
                // circles overlap can still be ticked in one step.
                break;
            }
        }
    }
    if (next_point() >= 0) return Status::RUNNING;
    if (!said_) {
        said_ = true;
        step_rules::say_line(*this, dict_of(params(), "replique"));
    }
    return Status::DONE;
}

Json ObjPassBy::zone() const {
    const int next = next_point();
    return next < 0 ? Json::object() : step_rules::place_zone(points[static_cast<size_t>(next)], radius);
}

Json ObjPassBy::guide() const {
    const int next = next_point();
    if (next < 0) return Json::object();
    const Json& point = points[static_cast<size_t>(next)];
    if (step_rules::driving(step_rules::world_of(*this))) {
        Json g = step_rules::place_guide(dict_of(point, "route"), "route");
        g["label"] = text_of(point, "nom");
        return g;
    }
    return step_rules::place_guide(point, "pied");
}

Json ObjPassBy::targets() const {
    // In order, the base class answers. Otherwise every place that has a position is listed,
    // ticked ones included, with "fait" telling them apart.
    if (ordered_) return MissionObjective::targets();
    Json out = Json::array();
    for (size_t i = 0; i < points.size(); ++i) {
        glm::dvec2 xz;
        if (!step_rules::place_xz(points[i], xz)) continue;
        out.push_back(Json{{"xz", xz_json(xz)}, {"label", text_of(points[i], "nom")}, {"fait", static_cast<bool>(passed[i])}});
    }
    return out;
}

std::string ObjPassBy::progress() const {
    const int next = next_point();
    if (next < 0) return MissionObjective::progress();
    std::string text =
        step_rules::goal_or(*this, words("passer_par", {step_rules::place_name(*this, points[static_cast<size_t>(next)], "le_point")}));
    if (points.size() > 1) {
        int done = 0;
        for (const bool p : passed) done += p ? 1 : 0;
        text = step_rules::with_count(text, done, static_cast<int>(points.size()));
    }
    return text;
}

}  // namespace game::missions
