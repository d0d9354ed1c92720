/*
 * Moves a person along a path while the player follows unseen or, as an escort, keeps close. The
 * service walks the actor when it can; otherwise step moves a ghost along the same points and puts
 * the actor's node, if there is one, on it. actor_xz hides the difference from the distance tests
 * and the guide. Following can fail through watch_tail, while an escort just waits for the player.
 */
#include "src/missions/moteur/objectives/obj_follow.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/scene3d/node3d.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjFollow::_begin() {
    role = text_of(params(), "acteur");
    escort = text_of(params(), "type") == "escorter";
    speed = real_of(params(), "vitesse", SPEED);
    // By default a follower keeps between 8 and 40 m, and an escort within 12 m.
    d_min = real_of(params(), "distance_min", escort ? 0.0 : 8.0);
    d_max = real_of(params(), "distance_max", escort ? 12.0 : 40.0);
    lost_s = real_of(params(), "perdu_s", 20.0);
    const bool named = step_rules::path_points(*this, "lieux", false, points);
    // A path that was named but gave no points fails in step; one that was not named passes.
    lost_place_ = named && points.empty();
    // The ghost starts at the role's own place, or else at the first point of the path.
    if (!step_rules::place_point(step_rules::role_place(*this, role), ghost) && !points.empty()) ghost = points.front();
    route_.reserve(points.size());
}

glm::dvec2 ObjFollow::actor_xz() const {
    glm::dvec2 xz;
    return step_rules::actor_xz(*this, role, xz) ? xz : glm::dvec2(ghost.x, ghost.z);
}

MissionObjective::Status ObjFollow::step(double dt) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (points.empty()) return Status::DONE;
    const MissionWorld* world = step_rules::world_of(*this);
    if (!world || !run() || !service()) return Status::RUNNING;
    const glm::dvec2 who = actor_xz();
    const double d = glm::distance(world->player_xz(), who);
    // An escorted person stops once the player is 12 m away, by default; a followed one never
    // waits.
    const bool may_walk = !(escort && d >= d_max);
    const NodeRef actor = run()->actor(role);
    if (actor && may_walk && !walking) {
        // The order covers the points from next on, so a person who had stopped does not walk back
        // to the start.
        route_.assign(points.begin() + static_cast<std::ptrdiff_t>(next), points.end());
        // If the order is refused, walking stays false: the ghost moves instead and the order is
        // tried again at the next step.
        walking = service()->walk_actor(role, route_, speed);
    } else if (actor && !may_walk && walking) {
        walking = false;
        service()->hold_actor(role);  // an escorted person waits for the player
    }
    if (may_walk && (!actor || !walking)) {
        // At 1.4 m/s and a step of 0.2 s the ghost advances 0.28 m.
        step_rules::advance_ghost(ghost, points, next, speed * dt);
        engine::Node* n = actor.get();
        if (engine::Node3D* n3 = n ? n->as_node3d() : nullptr) n3->set_global_position(glm::vec3(ghost));
    }
    while (next + 1 < points.size() && glm::distance(who, glm::dvec2(points[next].x, points[next].z)) <= ARRIVE) ++next;
    const glm::dvec3& last = points.back();
    // who was read before the ghost moved, so a ghost's arrival counts one step later. An escort
    // must also have the player close by at the end.
    if (glm::distance(who, glm::dvec2(last.x, last.z)) <= ARRIVE && (!escort || d < d_max)) return Status::DONE;
    // An escort has neither suspicion nor a lost time; what follows is for "suivre".
    if (escort) return Status::RUNNING;
    const std::string_view failure = step_rules::watch_tail({d_min, SUSPICION_RATE, SUSPICION_DECAY, lost_s}, d,
                                                            d > d_max, dt, suspicion, lost);
    run()->facts["soupcon"] = suspicion;
    // An empty text means the tail still holds.
    if (!failure.empty()) {
        set_fail_reason(std::string(failure));
        return Status::FAILED;
    }
    return Status::RUNNING;
}

Json ObjFollow::guide() const {
    if (points.empty()) return Json::object();
    const glm::dvec2 xz = actor_xz();
    return Json{{"xz", xz_json(xz)}, {"position", point_json({xz.x, ghost.y, xz.y})}, {"mode", "pied"},
                {"label", step_rules::actor_name(*this, role)}};
}

std::string ObjFollow::progress() const {
    const std::string text = step_rules::goal_or(*this, words(escort ? "escorter" : "suivre", {step_rules::actor_name(*this, role)}));
    if (escort) return text;
    // Having lost sight of the person comes before suspicion in the text.
    if (lost > 0.0) return text + words("suivre.perdu");
    // Up to 0.05 it is not mentioned; 0.5 shows as 50.
    if (suspicion > 0.05) return text + words("suivre.soupcon", {std::to_string(static_cast<int>(suspicion * 100.0))});
    return text;
}

void ObjFollow::cleanup() {
    MissionObjective::cleanup();
    if (run()) run()->facts.erase("soupcon");
    // A walk order still under way would outlast the step, so the actor is held.
    if (walking && service()) service()->hold_actor(role);
}

}  // namespace game::missions
