/*
 * Scripts the steps that hinge on another person or car, by teleporting the player or the player's
 * car next to the target instead of steering there. A play first casts the objective to the class
 * it understands and does nothing on a mismatch. The longer ones copy the run's step index before
 * their first wait and compare it through same_step afterwards, because the engine may advance the
 * step while a coroutine is suspended and the objective must not be read after that. Outcomes go
 * to the port's checks. Arrests that turn into a brawl and the fight steps share one punching
 * loop, while tailing and following re-place the player every half second until the step changes
 * or a budget runs out.
 */
#include "src/missions/scenarios/mission_autopilot.h"

// The plays of people and pursuits: catch, evade, flee, steal, tail, follow and fights.

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_objective.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/obj_catch.h"
#include "src/missions/moteur/objectives/obj_flee.h"
#include "src/missions/moteur/objectives/obj_follow.h"
#include "src/missions/moteur/objectives/obj_hold_zone.h"
#include "src/missions/moteur/objectives/obj_intimidate.h"
#include "src/missions/moteur/objectives/obj_neutralise.h"
#include "src/missions/moteur/objectives/obj_steal.h"
#include "src/missions/moteur/objectives/obj_tail.h"
#include "src/missions/moteur/objectives/step_rules.h"
#include "src/missions/scenarios/autopilot_moves.h"

namespace game::missions {

using namespace autopilot;

engine::Task<void> MissionAutopilot::_go(AutopilotPort& port, MissionEngine& service, Json spot) {
    glm::dvec2 xz;
    // A spot without usable coordinates ends the move silently, so callers that need a spot check
    // it beforehand.
    if (!step_rules::place_xz(spot, xz)) co_return;
    if (port.is_driving()) {
        co_await _drive_to(port, service, kerb_place(spot));
    } else {
        co_await _walk_to(port, xz);
    }
}

// Waits for the actor, presses interact beside them at most twice, and hands over to _beat if the
// actor chooses to fight instead of being caught.
engine::Task<void> MissionAutopilot::_catch(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                            MissionObjective* objective) {
    auto* chase = dynamic_cast<ObjCatch*>(objective);
    if (!chase) co_return;
    const int index = run.step_index;
    const std::string role = chase->role;
    const std::string name = run.actor_name(role);
    glm::dvec2 xz;
    if (planned_xz(run, role, xz)) co_await _walk_to(port, east_of(xz, 4.0));
    // Capturing role by reference is sound because the local lives in this coroutine's frame,
    // which stays alive while wait_until is awaited.
    std::function<bool()> has_actor = [&run, &role] { return static_cast<bool>(run.actor(role)); };
    const bool came = co_await port.wait_until(std::move(has_actor), ACTOR_TIMEOUT);
    if (!same_step(service, run, index)) co_return;
    if (!port.check(came, format("%s est là", name))) co_return;
    co_await port.wait_seconds(1.0);
    // From 1.2 m, then once more from 1.0 m when the first press did not catch.
    for (const double east : {1.2, 1.0}) {
        if (!same_step(service, run, index) || chase->caught || chase->fighting) break;
        // The position is read again on each pass, since the actor may have moved since the first
        // press.
        if (!node_xz(run.actor(role), xz)) break;
        port.place_player(east_of(xz, east));
        co_await port.wait_ticks(1);
        port.press_interact();
        co_await port.wait_frame();
    }
    // If the press already moved the run on, the play ends here and chase is not read again.
    if (!same_step(service, run, index)) co_return;
    port.check(chase->caught || chase->fighting, format("E : %s arrêté", name));
    if (chase->fighting && !chase->caught) {
        std::vector<std::string> roles = {role};
        // same_step is tested first so that the short circuit keeps chase from being read once its
        // step is over.
        std::function<bool()> done = [chase, &service, &run, index] {
            return !same_step(service, run, index) || chase->caught;
        };
        co_await _beat(port, service, run, std::move(roles), std::move(done));
    }
}

// Drives or walks to a street about 400 m away and lets the wanted level run down. A failed check
// does not stop the play: without a street it still waits where it is.
engine::Task<void> MissionAutopilot::_evade(AutopilotPort& port, MissionEngine& service, MissionRun& run) {
    const int index = run.step_index;
    MissionWorld& world = *service.world();
    std::array<char, 64> label{};
    std::snprintf(label.data(), label.size(), "recherché : %d étoile(s)", world.wanted_level());
    port.check(world.wanted_level() > 0, label.data());
    co_await port.wait_seconds(6.0);
    const Json spot = _road_away(world, port, service.player_xz(), 400.0);
    if (port.check(!spot.empty(), "une rue où disparaître")) co_await _go(port, service, spot);
    std::function<bool()> moved_on = [&service, &run, index] { return !same_step(service, run, index); };
    // The wait ends on the step change or after 200 s. Its result is dropped because the star
    // count read next is what decides the check.
    const bool ended = co_await port.wait_until(std::move(moved_on), 200.0);
    (void)ended;
    port.check(world.wanted_level() == 0, "police semée : plus d'étoile");
}

engine::Task<void> MissionAutopilot::_flee(AutopilotPort& port, MissionEngine& service, MissionObjective* objective) {
    auto* flee = dynamic_cast<ObjFlee*>(objective);
    if (!flee) co_return;
    // The distance is measured from the objective's origin, not from the player. The extra 40 m is
    // a margin, as _road_away only finds a spot at about the distance asked: a flight of 300 m
    // aims for 340 m.
    const Json spot = _road_away(*service.world(), port, flee->origin, flee->distance + 40.0);
    if (!port.check(!spot.empty(), "une rue où fuir")) co_return;
    co_await _go(port, service, spot);
    co_await port.wait_seconds(0.6);
}

engine::Task<void> MissionAutopilot::_steal(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                            MissionObjective* objective) {
    auto* steal = dynamic_cast<ObjSteal*>(objective);
    if (!steal) co_return;
    const int index = run.step_index;
    // A player already at the wheel of the wanted car stays in it; any other vehicle is left
    // first.
    if (port.is_driving() && service.current_vehicle() != steal->car()) {
        port.exit_vehicle();
        co_await port.wait_seconds(0.3);
        if (!same_step(service, run, index)) co_return;
    }
    glm::dvec2 xz;
    if (!steal->car() && step_rules::place_xz(steal->place, xz)) co_await _walk_to(port, east_of(xz, 4.0));
    if (!same_step(service, run, index)) co_return;
    // A step change also ends this wait, which is why same_step is asked again before the result
    // is checked as the car's presence.
    std::function<bool()> has_car = [steal, &service, &run, index] {
        return !same_step(service, run, index) || static_cast<bool>(steal->car());
    };
    const bool there = co_await port.wait_until(std::move(has_car), ACTOR_TIMEOUT);
    if (!same_step(service, run, index)) co_return;
    const std::string name = steal->name_text();
    if (!port.check(there, format("voiture désignée posée (%s)", name))) co_return;
    co_await port.wait_seconds(0.8);
    if (!same_step(service, run, index)) co_return;
    // One copy of the reference serves the placing, the entering and the final comparison, so the
    // last check needs nothing from the objective even if taking the car ended the step.
    const NodeRef car = steal->car();
    if (node_xz(car, xz)) port.place_player(east_of(xz, EAST_OF_CAR));
    co_await port.wait_ticks(1);
    port.enter_vehicle(car);
    co_await port.wait_seconds(0.6);
    // The test on car matters: without it, two empty references could compare equal and pass as a
    // successful theft.
    port.check(static_cast<bool>(car) && service.current_vehicle() == car, format("au volant de %s", name));
}

// With 4200 m left at 14 m/s the drive takes 300 s, giving 300 × 1.4 + 30 = 450 s; with 1400 m the
// result is 170 s and a budget of 240 s stands. The floor of 1 m/s avoids a division by zero for a
// car without a cruise speed.
double MissionAutopilot::tail_budget(double budget, double remaining_m, double cruise) {
    return std::max(budget, remaining_m / std::max(cruise, 1.0) * 1.4 + 30.0);
}

engine::Task<void> MissionAutopilot::_tail(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                           MissionObjective* objective) {
    auto* tail = dynamic_cast<ObjTail*>(objective);
    if (!tail) co_return;
    const int index = run.step_index;
    if (!port.is_driving()) co_await _take_car(port, service, "");
    if (!same_step(service, run, index)) co_return;
    if (!port.check(port.is_driving() && static_cast<bool>(service.driven_car()), "au volant pour la filature")) co_return;
    // Midway between the two limits leaves equal room on both sides: 20 m and 60 m give a gap of
    // 40 m.
    const double gap = (tail->d_min + tail->d_max) / 2.0;
    double budget = FOLLOW_TIMEOUT;
    bool grown = false;
    bool seen = false;
    std::string scripted;
    // Only the half-second pauses count as spent, not the time taken by wait_area, so 240 s means
    // 480 passes.
    for (double spent = 0.0; spent < budget; spent += 0.5) {
        if (!same_step(service, run, index)) break;
        const NodeRef car = tail->car;
        glm::dvec2 at = tail->car_xz();
        const bool built = co_await port.wait_area(at, WALK_AREA, "voiture filée");
        (void)built;
        if (!same_step(service, run, index)) break;
        glm::dvec2 dir(0.0, -1.0);
        const std::optional<AutopilotPort::ScriptedDrive> drive = port.scripted_drive(car);
        // The budget grows once, when the scripted car is first seen driving. spent is not reset,
        // so passes used before the start still count against the new total.
        if (drive && tail->driving && !grown) {
            budget = tail_budget(budget, drive->remaining_m, drive->cruise);
            grown = true;
        }
        if (car) {
            seen = true;
            dir = port.heading(car);
        }
        if (drive) {
            std::array<char, 160> text{};
            std::snprintf(text.data(), text.size(),
                          " (vitesse %.1f, arrêtée par un piéton : %s, tracé %d/%d, reste %d m)", drive->speed,
                          drive->held ? "true" : "false", drive->next, drive->points,
                          static_cast<int>(drive->remaining_m));
            scripted = text.data();
        }
        // Subtracting the heading puts the player's car behind the target: at (0, 100), heading
        // (0, -1) and a gap of 40 m, it lands at (0, 140) facing the same way.
        if (const NodeRef mine = service.driven_car()) port.place_car(mine, at - dir * gap, dir);
        co_await port.wait_seconds(0.5);
    }
    port.check(seen, "une voiture filée était sur la route");
    const bool ended = !same_step(service, run, index);
    // started and driving are read only while the step is still current; after a normal end both
    // are reported as false.
    const bool started = !ended && tail->started;
    const bool driving = !ended && tail->driving;
    port.check(ended, "filature menée au bout" + scripted + ", lancée : " + (started ? "true" : "false") +
                          ", roule : " + (driving ? "true" : "false"));
}

// Sums the path on the ground plane, ignoring height. 300 m at 1 m/s gives 300 × 1.5 + 30 = 480 s,
// while an empty path falls back to FOLLOW_TIMEOUT. The floor of 0.5 m/s guards the division.
double MissionAutopilot::follow_budget(glm::dvec3 ghost, const std::vector<glm::dvec3>& points, double speed) {
    double length = 0.0;
    glm::dvec2 from(ghost.x, ghost.z);
    for (const glm::dvec3& p : points) {
        const glm::dvec2 to(p.x, p.z);
        length += glm::distance(from, to);
        from = to;
    }
    return std::max(FOLLOW_TIMEOUT, length / std::max(speed, 0.5) * 1.5 + 30.0);
}

engine::Task<void> MissionAutopilot::_follow(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                             MissionObjective* objective) {
    _leave_vehicle(port);
    auto* follow = dynamic_cast<ObjFollow*>(objective);
    if (!follow) co_return;
    const int index = run.step_index;
    const double gap = follow->escort ? 3.0 : (follow->d_min + follow->d_max) / 2.0;
    const std::string name = run.actor_name(follow->role);
    for (double budget = follow_budget(follow->ghost, follow->points, follow->speed); budget > 0.0; budget -= 0.5) {
        if (!same_step(service, run, index)) break;
        const glm::dvec2 at = follow->actor_xz();
        const bool built = co_await port.wait_area(at, 100.0, name);
        (void)built;
        if (!same_step(service, run, index)) break;
        // The actor's position is asked again instead of reusing at, because they may have walked
        // on while the area was being built.
        port.place_player(east_of(follow->actor_xz(), gap));
        co_await port.wait_seconds(0.5);
    }
}

// Turns the step into arguments for _beat: whom to hit, when to stop, for how long and how far
// from a centre. The step's type and the objective's class must agree, otherwise nothing is
// played.
engine::Task<void> MissionAutopilot::_fight_step(AutopilotPort& port, MissionEngine& service, MissionRun& run, Json step,
                                                 MissionObjective* objective) {
    const std::string type = text_of(step, "type");
    const int index = run.step_index;
    auto* beat = type == "neutraliser" ? dynamic_cast<ObjNeutralise*>(objective) : nullptr;
    auto* scare = type == "intimider" ? dynamic_cast<ObjIntimidate*>(objective) : nullptr;
    auto* zone = type == "tenir_zone" ? dynamic_cast<ObjHoldZone*>(objective) : nullptr;
    std::vector<std::string> roles;
    std::function<bool()> done = [&service, &run, index] { return !same_step(service, run, index); };
    double timeout = FIGHT_TIMEOUT;
    std::optional<glm::dvec2> center;
    double leash = 0.0;
    if (beat) {
        roles = beat->roles;
        done = [beat, &service, &run, index] { return !same_step(service, run, index) || beat->remaining().empty(); };
    } else if (scare) {
        roles.push_back(scare->role);
        done = [scare, &service, &run, index] { return !same_step(service, run, index) || scare->_done; };
    } else if (zone) {
        glm::dvec2 xz;
        if (!step_rules::place_xz(zone->place, xz)) co_return;
        co_await _walk_to(port, xz);
        roles = zone->roles;
        // The zone has to be held for its whole duration, so the fight may outlast it by 20 s: 60
        // s of holding allows 80 s.
        timeout = zone->duration + 20.0;
        center = xz;
        // Keeping to 80 % of the radius stops a chase from carrying the player out of the zone: a
        // radius of 20 m allows stand points up to 16 m from the centre.
        leash = 0.8 * zone->radius;
    } else {
        co_return;
    }
    co_await _beat(port, service, run, std::move(roles), std::move(done), timeout, center, leash);
}

engine::Task<void> MissionAutopilot::_beat(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                           std::vector<std::string> roles, std::function<bool()> done, double timeout,
                                           std::optional<glm::dvec2> center, double leash) {
    _leave_vehicle(port);
    glm::dvec2 xz;
    // With a centre the player is already in place and must not be drawn away, so only a free
    // fight walks to where the first role is planned.
    if (!roles.empty() && !center && !run.actor(roles.front()) && planned_xz(run, roles.front(), xz)) {
        co_await _walk_to(port, east_of(xz, 3.0));
    }
    if (!roles.empty()) {
        const std::string first = roles.front();
        std::function<bool()> has_actor = [&run, &first] { return static_cast<bool>(run.actor(first)); };
        // Only the first role is waited for, and a timeout is not fatal: the loop looks up every
        // role again on each pass, so late arrivals are still found.
        const bool came = co_await port.wait_until(std::move(has_actor), ACTOR_TIMEOUT);
        (void)came;
    }
    // The previous value is kept and put back after the loop. An early co_return added in between
    // would leave the setting switched on.
    const bool captured = port.set_assume_captured(true);
    for (double budget = timeout; budget > 0.0; budget -= FIGHT_PAUSE) {
        if (service.current() != &run || !run.is_active() || done()) break;
        port.heal_and_rest();
        // The nearest hittable actor; of equal distances the first role listed.
        const glm::dvec2 me = service.player_xz();
        NodeRef target;
        glm::dvec2 target_xz(0.0);
        double best = 0.0;
        for (const std::string& role : roles) {
            const NodeRef actor = run.actor(role);
            glm::dvec2 at;
            if (!actor || !port.can_be_hit(actor) || !node_xz(actor, at)) continue;
            const double d = glm::distance(me, at);
            if (!target || d < best) {
                target = actor;
                target_xz = at;
                best = d;
            }
        }
        if (target && port.melee_ready()) {
            const glm::dvec2 stand = east_of(target_xz, 1.05);
            // The leash is tested on the spot where the player would stand, not on the target, so
            // an actor just past the edge can still be hit from inside.
            if (!center || glm::distance(stand, *center) <= leash) {
                // A player already between 0.6 m and 1.25 m punches without being moved. The stand
                // point at 1.05 m falls in that band, so a target that stays put causes no second
                // placement.
                if (best > 1.25 || best < 0.6) {
                    port.place_player(stand);
                    co_await port.wait_ticks(8);
                }
                port.face_player(target_xz);
                port.punch();
            }
        }
        co_await port.wait_seconds(FIGHT_PAUSE);
    }
    port.set_assume_captured(captured);
    const bool reached = done() || service.current() != &run || !run.is_active();
    std::array<char, 96> label{};
    std::snprintf(label.data(), label.size(), "combat mené au bout (%d coups portés)", port.hits_landed());
    port.check(reached, label.data());
}

}  // namespace game::missions
