/*
 * Gives the objectives their common tests, place records and texts as free functions that keep no
 * state of their own. A reference goes through resolve(), which turns a failure into a warning and
 * an empty object; the place helpers then answer false or an empty object for it, so callers can
 * chain them without checking. State that lasts between ticks, such as suspicion or a ghost's
 * position, belongs to the caller and is updated through references.
 */
#include "src/missions/moteur/objectives/step_rules.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"

namespace game::missions::step_rules {

void warn(const MissionObjective& step, std::string_view what) {
    const MissionRun* run = step.run();
    const std::string mission = run ? run->id : std::string();
    const std::string step_id = text_of(step.params(), "id");
    engine::log::warning("Missions", mission + ", étape « " + step_id + " » : " + std::string(what));
}

void warn_unknown_place(const MissionObjective& step, std::string_view ref) {
    warn(step, "lieu « " + std::string(ref) + " » introuvable");
}

Json resolve(const MissionObjective& step, std::string_view ref, bool on_road) {
    Json where = step.target(ref, on_road);
    if (where.is_object() && !where.empty()) return where;
    warn_unknown_place(step, ref);
    return Json::object();
}

Json resolve_param(const MissionObjective& step, std::string_view key, bool on_road) {
    const Json* ref = find_key(step.params(), key);
    if (!ref) return Json::object();
    if (!ref->is_string()) {
        // A reference that is not a string cannot be looked up, so its JSON text goes into the
        // warning instead.
        warn_unknown_place(step, ref->dump());
        return Json::object();
    }
    return resolve(step, ref->get_ref<const std::string&>(), on_road);
}

bool driving(const MissionWorld* world) {
    if (!world) return false;
    const NodeRef car = world->driven_car();
    return car && world->vehicle_kind(car) == "voiture";
}

// No world counts as on foot, while driving() answers false for it.
bool on_foot(const MissionWorld* world) { return !world || !world->current_vehicle(); }

MissionWorld* world_of(const MissionObjective& step) { return step.service() ? step.service()->world() : nullptr; }

bool place_xz(const Json& place, glm::dvec2& out) { return xz_of(place, "xz", out); }

bool within(const Json& place, glm::dvec2 at, double radius) {
    glm::dvec2 xz;
    // The edge is excluded here, unlike in in_reach(), where a distance equal to the reach passes.
    return place_xz(place, xz) && glm::distance(xz, at) < radius;
}

Json place_guide(const Json& place, std::string_view mode) {
    glm::dvec2 xz;
    if (!place_xz(place, xz)) return Json::object();
    Json g{{"xz", xz_json(xz)}, {"mode", std::string(mode)}, {"label", text_of(place, "nom")}};
    if (const Json* p = find_key(place, "position")) g["position"] = *p;
    return g;
}

Json place_zone(const Json& place, double radius) {
    glm::dvec2 xz;
    if (!place_xz(place, xz)) return Json::object();
    return Json{{"xz", xz_json(xz)}, {"rayon", radius}};
}

Json marker_at(const Json& place, double radius) {
    glm::dvec2 xz;
    if (!place_xz(place, xz)) return Json::object();
    // Starts from the ground position at height 0, which stays when the place has no "position".
    glm::dvec3 p{xz.x, 0.0, xz.y};
    (void)point_of(place, "position", p);
    return Json{{"position", point_json(p)}, {"yaw", real_of(place, "yaw", 0.0)}, {"rayon", radius}};
}

std::string place_name(const MissionObjective& step, const Json& place, std::string_view fallback_key) {
    std::string name = text_of(place, "nom");
    return name.empty() ? step.words(fallback_key) : name;
}

std::string goal_or(const MissionObjective& step, std::string fallback) {
    // The qualified call skips virtual dispatch. The overrides of progress() call goal_or(), so a
    // plain step.progress() would come back here without end.
    std::string goal = step.MissionObjective::progress();
    return goal.empty() ? fallback : goal;
}

void say_line(const MissionObjective& step, const Json& line) {
    const Json* text = find_key(line, "texte");
    if (!text || !step.run() || !step.service()) return;
    step.service()->say_for(text_of(line, "qui"), step.run()->text(*text));
}

size_t characters(std::string_view text) {
    size_t n = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes long,
        // counts as one character.
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++n;
    }
    return n;
}

std::string_view watch_tail(const TailRule& rule, double d, bool out_of_reach, double dt, double& suspicion, double& lost) {
    if (d < rule.d_min) {
        // With d_min 12 and rate 0.2, staying at 8 m fills suspicion from 0 to 1 in 5 s; at 5 m,
        // under half of d_min, it takes 2.5 s.
        suspicion = std::min(1.0, suspicion + rule.rate * dt * (d < rule.d_min / 2.0 ? 2.0 : 1.0));
    } else {
        suspicion = std::max(0.0, suspicion - rule.decay * dt);
    }
    // One tick back in reach clears the whole time lost.
    lost = out_of_reach ? lost + dt : 0.0;
    // Suspicion is tested first, so "repere" wins when both limits are passed on the same tick.
    if (suspicion >= 1.0) return "repere";
    if (lost > rule.lost_s) return "perdu";
    return "";
}

void advance_ghost(glm::dvec3& ghost, const std::vector<glm::dvec3>& points, size_t& next, double distance) {
    while (distance > 0.0 && next < points.size()) {
        const glm::dvec3& to = points[next];
        const glm::dvec2 flat(to.x - ghost.x, to.z - ghost.z);
        const double length = glm::length(flat);
        // A point repeated in the list has length 0 and is taken here, so the division below never
        // meets a zero length.
        if (length <= distance) {
            distance -= length;
            // Copies the height as well; between points only x and z change.
            ghost = to;
            // Leaves next on the last index, so it remains a valid index into points.
            if (next + 1 >= points.size()) return;  // stays on the last point
            ++next;
        } else {
            // For example, 10 m to go with points 4 m and then 20 m further: the first is taken, 6
            // m remain, and k is 0.3 on the second leg.
            const double k = distance / length;
            ghost.x += flat.x * k;
            ghost.z += flat.y * k;
            return;
        }
    }
}

bool place_point(const Json& place, glm::dvec3& out) {
    if (point_of(place, "position", out)) return true;
    glm::dvec2 xz;
    if (!place_xz(place, xz)) return false;
    out = {xz.x, 0.0, xz.y};
    return true;
}

bool path_points(const MissionObjective& step, std::string_view key, bool on_road, std::vector<glm::dvec3>& out) {
    const Json& refs = list_of(step.params(), key);
    for (const Json& ref : refs) {
        if (!ref.is_string()) {
            warn_unknown_place(step, ref.dump());
            continue;
        }
        glm::dvec3 p;
        if (place_point(resolve(step, ref.get_ref<const std::string&>(), on_road), p)) out.push_back(p);
    }
    // Tells whether the list had entries, not whether one resolved: out may have gained nothing
    // although this is true.
    return !refs.empty();
}

bool actor_xz(const MissionObjective& step, std::string_view role, glm::dvec2& out) {
    return step.run() && node_xz(step.run()->actor(role), out);
}

Json role_place(const MissionObjective& step, std::string_view role) {
    if (!step.run()) return Json::object();
    for (const auto& entry : step.run()->actor_places) {
        if (entry.first == role) return entry.second;
    }
    return Json::object();
}

bool in_reach(const MissionObjective& step, std::string_view role, glm::dvec2 at, double reach) {
    glm::dvec2 xz;
    // The order matters: actor_xz() must succeed before xz holds a position to measure from.
    return actor_xz(step, role, xz) && on_foot(world_of(step)) && glm::distance(xz, at) <= reach;
}

std::string actor_name(const MissionObjective& step, std::string_view role) {
    return step.run() ? step.run()->actor_name(role) : std::string(role);
}

std::string with_seconds(const std::string& text, double seconds_left) {
    // Rounding up keeps 0.2 s left showing as 1 s; a time already overrun shows 0.
    const double up = std::ceil(std::max(0.0, seconds_left));
    return text + " (" + std::to_string(static_cast<long long>(up)) + " s)";
}

std::string with_count(const std::string& text, int done, int total) {
    return text + " (" + std::to_string(done) + "/" + std::to_string(total) + ")";
}

}  // namespace game::missions::step_rules
