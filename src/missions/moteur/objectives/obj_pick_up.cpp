/*
 * Brings an actor to the pick-up point, has it wait there, and starts boarding once the player's
 * car has stopped near. The phase goes from TO_PICKUP to BOARDING to DONE, and falls back to
 * TO_PICKUP if the car is changed or moves off before the actor is seated. Seating is reported by
 * the handler's callback through the shared flag `seated_`, which `step` reads.
 */
#include "src/missions/moteur/objectives/obj_pick_up.h"

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjPickUp::_begin() {
    role = text_of(params(), "acteur");
    place = step_rules::resolve_param(*this, "lieu", bool_of(params(), "sur_route", true));
    point = place;
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
    if (place.empty()) {
        phase = Phase::DONE;
        return;
    }
    if (!service()) return;
    service()->move_actor(role, point);
    // The callback holds its own reference to the flag and not `this`, so it can still fire after
    // the step is destroyed.
    const std::shared_ptr<bool> seated = seated_;
    passenger = service()->make_passenger([seated] { *seated = true; });
    // Nobody can board without a handler: the step waits, as a world without passengers must.
    if (!passenger) step_rules::warn(*this, "aucun passager possible");
}

glm::dvec2 ObjPickUp::point_xz() const {
    glm::dvec2 xz{0.0};
    (void)step_rules::place_xz(point, xz);
    return xz;
}

MissionObjective::Status ObjPickUp::step(double dt) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (phase == Phase::DONE) return Status::DONE;
    MissionWorld* world = step_rules::world_of(*this);
    if (!world || !run() || !service()) return Status::RUNNING;
    const NodeRef actor = run()->actor(role);
    boarded = boarded || *seated_;
    if (phase == Phase::TO_PICKUP) {
        // The wait order is given once per actor. Comparing ids makes an actor that was spawned
        // again get its own order.
        if (passenger && actor && actor.object_id() != told.object_id()) {
            world->passenger_wait(passenger, actor, point);
            told = actor;
        }
        const NodeRef car = step_rules::driving(world) ? world->driven_car() : NodeRef{};
        // Only a present actor with a handler can board; an absent one is spawned again meanwhile.
        if (stopped_near(car, point_xz(), BOARD_RADIUS, dt, stop_s) && passenger && actor) {
            phase = Phase::BOARDING;
            boarding_car = car;
            world->passenger_board(passenger, actor, car);
        }
    } else if (phase == Phase::BOARDING && !boarded) {
        const NodeRef car = step_rules::driving(world) ? world->driven_car() : NodeRef{};
        glm::dvec2 xz;
        // The leave radius is wider than the boarding one, so a car that stops at 14 m and rolls
        // to 18 m keeps its passenger boarding. Past 20 m, or in another car, the stop has to be
        // made again from zero.
        if (!car || car.object_id() != boarding_car.object_id() || !node_xz(car, xz) ||
            glm::distance(xz, point_xz()) > LEAVE_RADIUS) {
            phase = Phase::TO_PICKUP;
            stop_s = 0.0;
            told = NodeRef{};
            if (passenger && actor) {
                world->passenger_wait(passenger, actor, point);
                told = actor;
            }
        }
    }
    if (phase == Phase::BOARDING && boarded) {
        // Marked done before the run is given the handler, so `cleanup` leaves that handler alone
        // from here on.
        phase = Phase::DONE;
        service()->on_boarded(role, passenger, boarding_car);
        const Json* line = find_key(params(), "replique");
        if (line && line->is_object() && line->contains("texte")) {
            const std::string who = text_of(*line, "qui", step_rules::actor_name(*this, role));
            service()->say(who, run()->text((*line)["texte"]));
        }
        return Status::DONE;
    }
    return Status::RUNNING;
}

Json ObjPickUp::guide() const {
    if (phase != Phase::TO_PICKUP) return Json::object();
    Json g = step_rules::place_guide(point, "route");
    if (!g.empty()) g["label"] = step_rules::actor_name(*this, role);
    return g;
}

std::string ObjPickUp::progress() const {
    const std::string name = step_rules::actor_name(*this, role);
    if (phase == Phase::BOARDING) return words("prendre_passager.monte", {name});
    std::string text = step_rules::goal_or(*this, words("prendre_passager", {name}));
    if (!step_rules::driving(step_rules::world_of(*this))) text += words("en_voiture");
    return text;
}

void ObjPickUp::cleanup() {
    MissionObjective::cleanup();
    MissionWorld* world = step_rules::world_of(*this);
    if (!world || !passenger || phase == Phase::DONE) return;
    // The handler is the run's only once the passenger is recorded; until then it is the step's.
    if (boarded || *seated_) {
        world->passenger_dismiss(passenger, run() ? run()->actor(role) : NodeRef{});
    } else {
        world->passenger_cancel(passenger);
    }
}

}  // namespace game::missions
