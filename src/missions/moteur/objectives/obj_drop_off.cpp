/*
 * Brings the passenger to a place and waits until they are out of the car. step goes from
 * TO_DROPOFF, where the right car must stop near the place, to ALIGHTING, where it waits for a
 * callback or a timeout, and then to DONE. The callback reports through shared_, which step reads
 * and cleanup closes. The service hears of the exit once, on the change to DONE.
 */
#include "src/missions/moteur/objectives/obj_drop_off.h"

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/step_rules.h"

namespace game::missions {

void ObjDropOff::_begin() {
    role = text_of(params(), "acteur");
    place = step_rules::resolve_param(*this, "lieu", bool_of(params(), "sur_route", true));
    lost_place_ = place.empty() && find_key(params(), "lieu") != nullptr;
    // With no place named, step passes at once. A named place that was not found is caught earlier
    // in step, through lost_place_, and fails.
    if (place.empty()) phase = Phase::DONE;
}

bool ObjDropOff::wrong_car() const {
    const MissionWorld* world = step_rules::world_of(*this);
    // A run without a passenger car accepts whatever the player drives.
    if (!run() || !run()->passenger_car) return false;
    const NodeRef car = step_rules::driving(world) ? world->driven_car() : NodeRef{};
    return !car || car.object_id() != run()->passenger_car.object_id();
}

MissionObjective::Status ObjDropOff::step(double dt) {
    if (lost_place_) {
        set_fail_reason(std::string(step_rules::UNKNOWN_PLACE));
        return Status::FAILED;
    }
    if (phase == Phase::DONE) return Status::DONE;
    MissionWorld* world = step_rules::world_of(*this);
    MissionRun* r = run();
    if (!world || !r || !service()) return Status::RUNNING;
    if (phase == Phase::TO_DROPOFF) {
        if (wrong_car()) {
            // Leaving the car or taking another one restarts the stop time from zero.
            stop_s = 0.0;
            return Status::RUNNING;
        }
        const NodeRef car = step_rules::driving(world) ? world->driven_car() : NodeRef{};
        glm::dvec2 xz;
        if (!step_rules::place_xz(place, xz) || !stopped_near(car, xz, DROP_RADIUS, dt, stop_s)) return Status::RUNNING;
        phase = Phase::ALIGHTING;
        // The rating is taken at the stop, before the passenger gets out; a run without a score
        // gives 5.
        r->facts["note"] = r->score ? r->score->rating() : 5;
        const NodeRef actor = r->actor(role);
        // With nobody to let out, the passenger counts as out and the step ends in this same call.
        if (!r->passenger || !actor) {
            shared_->out = true;
        } else {
            glm::dvec3 to;
            (void)step_rules::place_point(place, to);
            const std::shared_ptr<Shared> shared = shared_;
            // The callback holds the shared_ptr and not this, so its flags outlive the objective.
            // After cleanup it changes nothing.
            world->passenger_alight(r->passenger, actor, car, to, [shared] {
                if (!shared->ended) shared->out = true;
            });
        }
    } else {
        alight_s += dt;
    }
    alighted = shared_->out;
    // After 15 s in ALIGHTING the step ends even if the callback never came, so the mission cannot
    // hang here. alighted then stays false.
    if (alighted || alight_s >= ALIGHT_TIMEOUT) {
        phase = Phase::DONE;
        service()->on_alighted(role);
        return Status::DONE;
    }
    return Status::RUNNING;
}

Json ObjDropOff::guide() const {
    if (phase != Phase::TO_DROPOFF) return Json::object();
    Json g = step_rules::place_guide(place, "route");
    if (!g.empty()) g["label"] = step_rules::place_name(*this, place, "la_destination");
    return g;
}

std::string ObjDropOff::progress() const {
    const std::string name = step_rules::actor_name(*this, role);
    if (phase == Phase::ALIGHTING) return words("deposer.descend", {name});
    // The passenger's car was left on the way, so the goal becomes getting back in.
    if (phase == Phase::TO_DROPOFF && wrong_car()) return words("deposer.remonter", {name});
    return step_rules::goal_or(*this, words("deposer", {name}));
}

void ObjDropOff::cleanup() {
    MissionObjective::cleanup();
    ended = true;
    shared_->ended = true;
}

}  // namespace game::missions
