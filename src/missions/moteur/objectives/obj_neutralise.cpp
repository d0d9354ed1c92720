/*
 * Puts a list of actors out of action, each by combat or by being mastered with the interact key.
 * Several lists share the index of the roles, and one test on that index decides whether an actor
 * is out; the count, the key, the guide and the cleanup all rely on it. step() arms actors as they
 * appear and ends when the count reaches the number of roles. An empty list therefore ends at the
 * first step that has a run and a service.
 */
#include "src/missions/moteur/objectives/obj_neutralise.h"

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

namespace {

// The hostile layer's options, passed on as the step gives them.
constexpr std::string_view HOSTILE_KEYS[] = {"vue", "resistance", "provoque", "laisse", "abandon", "vitesse"};

}  // namespace

void ObjNeutralise::_begin() {
    for (const Json& role : list_of(params(), "acteurs")) {
        if (role.is_string()) roles.push_back(role.get<std::string>());
    }
    tried.assign(roles.size(), false);
    hostile.assign(roles.size(), false);
    held.assign(roles.size(), false);
    for (const std::string_view key : HOSTILE_KEYS) {
        // Keys the step leaves out are not sent at all, rather than sent with a made-up value.
        if (const Json* v = find_key(params(), key)) options_[std::string(key)] = *v;
    }
}

bool ObjNeutralise::out(size_t i) const {
    // A mastered actor is out by the local flag alone, whatever state the service reports.
    return held[i] || (service() && service()->hostile_state(roles[i]) == "hors_combat");
}

std::vector<std::string> ObjNeutralise::remaining() const {
    std::vector<std::string> left;
    for (size_t i = 0; i < roles.size(); ++i) {
        if (!out(i)) left.push_back(roles[i]);
    }
    return left;
}

MissionObjective::Status ObjNeutralise::step(double /*dt*/) {
    if (!service() || !run()) return Status::RUNNING;
    int down = 0;
    for (size_t i = 0; i < roles.size(); ++i) {
        // Actors that appear late are picked up on a later step; tried keeps make_hostile from
        // being repeated.
        if (!tried[i] && run()->actor(roles[i])) {
            tried[i] = true;
            hostile[i] = service()->make_hostile(roles[i], options_);
        }
        if (out(i)) ++down;
    }
    // The count is rebuilt from zero on each step and overwrites the fact, so nobody is counted
    // twice.
    run()->facts["neutralises"] = down;
    return down == static_cast<int>(roles.size()) ? Status::DONE : Status::RUNNING;
}

int ObjNeutralise::nearest(glm::dvec2 at) const {
    int best = -1;
    double best_d = 0.0;
    for (size_t i = 0; i < roles.size(); ++i) {
        glm::dvec2 xz;
        if (out(i) || !step_rules::actor_xz(*this, roles[i], xz)) continue;
        const double d = glm::distance(at, xz);
        // The strict comparison keeps the earlier role when two are equally far away.
        if (best < 0 || d < best_d) {
            best = static_cast<int>(i);
            best_d = d;
        }
    }
    return best;
}

int ObjNeutralise::holdable(glm::dvec2 at) const {
    const int i = nearest(at);
    // The nearest actor alone is considered: if it is hostile, the key does nothing, even with a
    // peaceful one within reach just behind it.
    if (i < 0 || hostile[static_cast<size_t>(i)]) return -1;
    return step_rules::in_reach(*this, roles[static_cast<size_t>(i)], at, REACH) ? i : -1;
}

std::string ObjNeutralise::action_hint(glm::dvec2 at) const {
    const int i = holdable(at);
    return i < 0 ? "" : words("action.maitriser", {step_rules::actor_name(*this, roles[static_cast<size_t>(i)])});
}

bool ObjNeutralise::on_action(glm::dvec2 at) {
    const int i = holdable(at);
    if (i < 0 || !service()) return false;
    // This flag is what out() reads, so the next step counts the actor and the guide moves on to
    // another.
    held[static_cast<size_t>(i)] = true;
    service()->hold_actor(roles[static_cast<size_t>(i)]);
    return true;
}

Json ObjNeutralise::guide() const {
    const MissionWorld* world = step_rules::world_of(*this);
    if (!world) return Json::object();
    const int i = nearest(world->player_xz());
    if (i >= 0) {
        glm::dvec2 xz;
        const std::string& role = roles[static_cast<size_t>(i)];
        (void)step_rules::actor_xz(*this, role, xz);
        return Json{{"xz", xz_json(xz)}, {"mode", "pied"}, {"label", step_rules::actor_name(*this, role)}};
    }
    // With no remaining actor present, the guide leads to the first remaining role, in list order,
    // that has a known place.
    for (size_t k = 0; k < roles.size(); ++k) {
        if (out(k)) continue;
        const Json where = step_rules::role_place(*this, roles[k]);
        if (!where.empty()) {
            Json g = step_rules::place_guide(where, "pied");
            if (!g.empty()) g["label"] = step_rules::actor_name(*this, roles[k]);
            return g;
        }
    }
    return Json::object();
}

std::string ObjNeutralise::progress() const {
    std::string names;
    int down = 0;
    for (size_t i = 0; i < roles.size(); ++i) {
        if (i > 0) names += ", ";
        names += step_rules::actor_name(*this, roles[i]);
        if (out(i)) ++down;
    }
    const std::string text = step_rules::goal_or(*this, words("neutraliser", {names}));
    // With three roles and one out, the text carries 1 of 3; a single role gets no count.
    return roles.size() > 1 ? step_rules::with_count(text, down, static_cast<int>(roles.size())) : text;
}

void ObjNeutralise::cleanup() {
    MissionObjective::cleanup();
    if (!service()) return;
    for (size_t i = 0; i < roles.size(); ++i) {
        // The fight may end with the mission still unfinished, so actors still hostile are calmed
        // and then held; those already out are skipped.
        if (hostile[i] && !out(i)) {
            service()->calm_actor(roles[i]);
            service()->hold_actor(roles[i]);
        }
    }
}

}  // namespace game::missions
