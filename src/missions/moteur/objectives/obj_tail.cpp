/*
 * Moves a car along a route while the player follows it, failing when the tail is noticed or lost
 * and ending when the car reaches the last point. The position followed is the real car's when
 * there is one, and otherwise `ghost`, a bare point advanced along the same route. Each step
 * spawns the car if it can, waits for the player to start tailing, moves the car, tests for
 * arrival, and only then judges the distance.
 */
#include "src/missions/moteur/objectives/obj_tail.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/scene3d/node3d.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjTail::_begin() {
    d_min = real_of(params(), "distance_min", 12.0);
    d_max = real_of(params(), "distance_max", 70.0);
    lost_s = real_of(params(), "perdu_s", 15.0);
    start_place = step_rules::resolve_param(*this, "depart", true);
    const bool named = step_rules::path_points(*this, "lieux", true, points);
    // A start or a route that the step names but that does not resolve fails the step.
    lost_place_ = (start_place.empty() && find_key(params(), "depart") != nullptr) || (points.empty() && named);
    // Without a usable start the ghost begins at the first route point. No car is spawned in that
    // case, and the ghost alone is followed.
    if (!step_rules::place_point(start_place, ghost) && !points.empty()) ghost = points.front();
}

std::string ObjTail::car_id() const {
    const std::string id = text_of(params(), "cible");
    return id.empty() ? std::string(OWN_ID) : id;
}

glm::dvec2 ObjTail::car_xz() const {
    glm::dvec2 xz;
    return node_xz(car, xz) ? xz : glm::dvec2(ghost.x, ghost.z);
}

std::string ObjTail::name_text() const {
    const Json* name = find_key(params(), "nom");
    return name && run() ? run()->text(*name) : words("la_voiture");
}

void ObjTail::put_car_at_ghost() const {
    engine::Node* n = car.get();
    if (engine::Node3D* n3 = n ? n->as_node3d() : nullptr) n3->set_global_position(glm::vec3(ghost));
}

MissionObjective::Status ObjTail::step(double dt) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (points.empty()) return Status::DONE;
    MissionWorld* world = step_rules::world_of(*this);
    if (!world || !run()) return Status::RUNNING;
    const glm::dvec2 player = world->player_xz();
    const bool drives = step_rules::driving(world);
    if (!car && !start_place.empty() && glm::distance(player, car_xz()) < SPAWN_M) {
        // The index is clamped so that the car still gets a point to face when `next` has run past
        // the end.
        const glm::dvec3& toward = points[std::min(next, points.size() - 1)];
        const Json spot{{"xz", xz_json({ghost.x, ghost.z})}, {"position", point_json(ghost)},
                        {"toward", xz_json({toward.x, toward.z})}};
        car = world->spawn_driven_car(spot, text_of(params(), "modele", "berline"));
        // Recorded under its id, or under ours: either way the run's end releases it.
        if (car) run()->set_vehicle(car_id(), car);
    }
    if (!started) {
        // Nothing moves and nothing is judged until the player drives within `d_max`; a player on
        // foot or at 80 m, with the default 70, leaves the car waiting.
        if (!drives || glm::distance(player, car_xz()) >= d_max) return Status::RUNNING;
        started = true;
    }
    if (car && !driving) {
        // Asked again on each step until the world accepts. The route is cut at `next` because the
        // ghost may have carried the car past some points meanwhile.
        route_.assign(points.begin() + static_cast<std::ptrdiff_t>(next), points.end());
        driving = world->drive_car(car, route_, real_of(params(), "vitesse", SPEED));
    }
    if (!car || !driving) {
        // The distance covered is the speed times `dt`, and the car, if there is one, is set down
        // on the ghost.
        step_rules::advance_ghost(ghost, points, next, real_of(params(), "vitesse", SPEED) * dt);
        put_car_at_ghost();
    }
    const glm::dvec2 who = car_xz();
    while (next + 1 < points.size() && glm::distance(who, glm::dvec2(points[next].x, points[next].z)) < ARRIVE) ++next;
    // The loop above stops at the last index, so reaching the last point is tested on its own. It
    // comes before the tail is judged, so a car that has arrived ends the step well even if the
    // player is too far behind.
    const glm::dvec3& last = points.back();
    if (glm::distance(who, glm::dvec2(last.x, last.z)) < ARRIVE) {
        if (bool_of(params(), "prenable", false) && car) {
            const NodeRef own = world->make_drivable(car);
            if (own) {
                // The drivable node takes the place of the old one here and under the run's named
                // id, so later lookups by that id get the car the player can take.
                car = own;
                if (const std::string id = text_of(params(), "cible"); !id.empty()) run()->set_vehicle(id, own);
            }
        }
        return Status::DONE;
    }
    const double d = glm::distance(player, who);
    // Leaving the wheel counts as losing the car: on foot at 30 m is treated like driving at 71 m
    // with the default limit of 70.
    const std::string_view failure = step_rules::watch_tail({d_min, SUSPICION_RATE, SUSPICION_DECAY, lost_s}, d,
                                                            d > d_max || !drives, dt, suspicion, lost);
    run()->facts["soupcon"] = suspicion;
    if (!failure.empty()) {
        set_fail_reason(std::string(failure));
        return Status::FAILED;
    }
    return Status::RUNNING;
}

Json ObjTail::guide() const {
    if (points.empty()) return Json::object();
    const glm::dvec2 xz = car_xz();
    return Json{{"xz", xz_json(xz)}, {"position", point_json({xz.x, ghost.y, xz.y})}, {"mode", "route"},
                {"label", name_text()}};
}

std::string ObjTail::progress() const {
    const std::string text = step_rules::goal_or(*this, words("suivre_vehicule", {name_text()}));
    if (!step_rules::driving(step_rules::world_of(*this))) return text + words("en_voiture");
    // One remark is shown at a time: being out of a car hides the loss, which hides the suspicion.
    // A suspicion of 0.5 reads as 50, and up to 0.05 it is not mentioned.
    if (lost > 0.0) return text + words("suivre_vehicule.perdu");
    if (suspicion > 0.05) return text + words("suivre.soupcon", {std::to_string(static_cast<int>(suspicion * 100.0))});
    return text;
}

void ObjTail::cleanup() {
    MissionObjective::cleanup();
    // The fact describes this tail alone, so it is removed with the step and cannot be read by a
    // later one.
    if (run()) run()->facts.erase("soupcon");
}

}  // namespace game::missions
