/*
 * Plays mission steps in the player's stead: the step's type string selects a routine, which
 * brings the player or vehicle to where the engine's objective can find its condition met. Travel
 * is by placement: a routine usually waits for the area, sets the player or car down, then lets
 * some ticks pass so the engine can react. The engine may pass the step during such a wait, so
 * routines that go on to use the run or the objective save the step index and compare it after
 * waiting. Failures are reported through the port's checks, and the routine then usually ends
 * early.
 */
#include "src/missions/scenarios/mission_autopilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string_view>

#include <glm/geometric.hpp>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_objective.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/obj_choice.h"
#include "src/missions/moteur/objectives/obj_dialogue.h"
#include "src/missions/moteur/objectives/obj_drop_off.h"
#include "src/missions/moteur/objectives/obj_find_zone.h"
#include "src/missions/moteur/objectives/obj_go_to.h"
#include "src/missions/moteur/objectives/obj_tail.h"
#include "src/missions/moteur/objectives/obj_steal.h"
#include "src/missions/moteur/objectives/obj_flee.h"
#include "src/missions/moteur/objectives/obj_catch.h"
#include "src/missions/moteur/objectives/obj_hold_zone.h"
#include "src/missions/moteur/objectives/obj_intimidate.h"
#include "src/missions/moteur/objectives/obj_neutralise.h"
#include "src/missions/moteur/objectives/obj_follow.h"
#include "src/missions/moteur/objectives/obj_group.h"
#include "src/missions/moteur/objectives/obj_item.h"
#include "src/missions/moteur/objectives/obj_land.h"
#include "src/missions/moteur/objectives/obj_park.h"
#include "src/missions/moteur/objectives/obj_pass_by.h"
#include "src/missions/moteur/objectives/obj_pay.h"
#include "src/missions/moteur/objectives/obj_photo.h"
#include "src/missions/moteur/objectives/obj_pick_up.h"
#include "src/missions/moteur/objectives/obj_swim.h"
#include "src/missions/moteur/objectives/obj_wait.h"
#include "src/missions/moteur/objectives/step_rules.h"
#include "src/missions/scenarios/autopilot_moves.h"
#include "src/missions/scenarios/mission_ride_pilot.h"

namespace game::missions {

using namespace autopilot;

// Says whether drive_objective accepts a step type; "chrono" is listed although it needs no
// action. A new type needs an entry here and a branch there. The array size must follow the list:
// a size larger than the entries leaves empty strings at the end, and an empty type would then
// count as playable.
bool MissionAutopilot::plays(std::string_view type) {
    static constexpr std::array<std::string_view, 33> TYPES = {
        "aller_a", "trouver_zone", "conduire_jusqu_a", "passer_par", "prendre_vehicule", "se_garer",
        "nager_jusqu_a", "se_poser", "attendre", "commander_course", "prendre_passager", "deposer_passager", "dialogue",
        "parler_a", "choix", "groupe", "chrono", "payer", "recherche", "ramasser", "livrer", "photographier", "suivre", "escorter", "neutraliser", "intimider", "tenir_zone",
        "rattraper", "semer", "fuir", "voler_vehicule", "prendre_transport",
        "suivre_vehicule"};
    return std::find(TYPES.begin(), TYPES.end(), type) != TYPES.end();
}

engine::Task<void> MissionAutopilot::drive(AutopilotPort& port, MissionEngine& service, MissionRun& run) {
    co_await drive_objective(port, service, run, run.step, run.objective.get());
}

// The step comes in by value, so the coroutine owns its copy and can still read it after the run
// has moved on to another step. _group calls this again for its children, with the child's own
// step and objective.
engine::Task<void> MissionAutopilot::drive_objective(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                                     Json step, MissionObjective* objective) {
    if (objective == nullptr) co_return;
    const std::string type = text_of(step, "type");
    if (type == "aller_a") {
        auto* go = dynamic_cast<ObjGoTo*>(objective);
        glm::dvec2 xz;
        if (go && step_rules::place_xz(go->place, xz)) co_await _walk_to(port, xz);
    } else if (type == "trouver_zone") {
        auto* zone = dynamic_cast<ObjFindZone*>(objective);
        glm::dvec2 xz;
        if (zone && step_rules::place_xz(zone->place, xz)) co_await _walk_to(port, xz);
    } else if (type == "conduire_jusqu_a") {
        auto* go = dynamic_cast<ObjGoTo*>(objective);
        // On foot, a car is fetched first, because _drive_to fails its check when nobody is at the
        // wheel.
        if (!port.is_driving()) co_await _retake_car(port, service, run, text_of(step, "cible"));
        if (go) co_await _drive_to(port, service, go->place);
    } else if (type == "passer_par") {
        co_await _pass_by(port, service, objective);
    } else if (type == "prendre_vehicule") {
        // A step without a genre is treated as a car, and so is one with a genre other than the
        // two tested below.
        const std::string genre = text_of(step, "genre", "voiture");
        if (genre == "helico") {
            co_await _take_heli(port, service);
        } else if (genre == "velo") {
            co_await _take_bike(port);
        } else {
            co_await _take_car(port, service, text_of(step, "vehicule"));
        }
    } else if (type == "se_garer") {
        co_await _park_in(port, service, step, objective);
    } else if (type == "nager_jusqu_a") {
        co_await _swim(port, service, objective);
    } else if (type == "se_poser") {
        co_await _land(port, service, objective);
    } else if (type == "attendre") {
        co_await _wait(port, service, objective);
    } else if (type == "suivre" || type == "escorter") {
        co_await _follow(port, service, run, objective);
    } else if (type == "neutraliser" || type == "intimider" || type == "tenir_zone") {
        co_await _fight_step(port, service, run, step, objective);
    } else if (type == "suivre_vehicule") {
        co_await _tail(port, service, run, objective);
    } else if (type == "rattraper") {
        co_await _catch(port, service, run, objective);
    } else if (type == "semer") {
        co_await _evade(port, service, run);
    } else if (type == "fuir") {
        co_await _flee(port, service, objective);
    } else if (type == "voler_vehicule") {
        co_await _steal(port, service, run, objective);
    } else if (type == "commander_course" || type == "prendre_transport") {
        co_await MissionRidePilot::run(port, service, run, objective, step);
    } else if (type == "prendre_passager") {
        co_await _pick_up(port, service, run, objective);
    } else if (type == "deposer_passager") {
        auto* drop = dynamic_cast<ObjDropOff*>(objective);
        if (drop) co_await _drive_to(port, service, drop->place);
    } else if (type == "dialogue" || type == "parler_a") {
        co_await _talk(port, service, run, objective);
    } else if (type == "choix") {
        co_await _choose(port, service, run, step);
    } else if (type == "groupe") {
        co_await _group(port, service, run, step, objective);
    } else if (type == "payer") {
        _pay(port, service, run, objective);
    } else if (type == "recherche") {
        co_await _search(port, service, step);
    } else if (type == "ramasser" || type == "livrer") {
        co_await _item(port, service, run, step, objective);
    } else if (type == "photographier") {
        co_await _photo(port, service, step, objective);
    }
    // "chrono" has nothing to play; a type outside the table is not played.
}

void MissionAutopilot::_leave_vehicle(AutopilotPort& port) {
    if (port.is_driving()) port.exit_vehicle();
}

// Gets out of any vehicle first, so a caller that wants to stay at the wheel must not come through
// here.
engine::Task<void> MissionAutopilot::_walk_to(AutopilotPort& port, glm::dvec2 xz) {
    _leave_vehicle(port);
    std::array<char, 64> label{};
    // The casts drop the fraction toward zero, so (12.9, -3.7) is labelled (12, -3).
    std::snprintf(label.data(), label.size(), "à pied (%d, %d)", static_cast<int>(xz.x), static_cast<int>(xz.y));
    // The outcome is not acted on: the player is set down even when the wait reports false.
    const bool built = co_await port.wait_area(xz, WALK_AREA, label.data());
    (void)built;
    port.place_player(xz);
    co_await port.wait_ticks(4);
}

// Works out where a car should stand and face for a place. An edge that the port can resolve gives
// a spot on the right-hand side of that edge; otherwise the plain position is used, facing north.
// Nothing is returned when the place has no position either.
std::optional<CarPose> MissionAutopilot::park_pose(const AutopilotPort& port, const Json& place, double back) {
    const Json* point = find_key(place, "point");
    if (point && point->is_object() && whole_of(*point, "edge", -1) >= 0) {
        // Backing up runs along the edge and stops at its start: s 30 with back 8 gives 22, and s
        // 3 with back 8 gives 0.
        const double s = std::max(real_of(*point, "s") - back, 0.0);
        const std::optional<EdgeFrame> frame = port.edge_at(whole_of(*point, "edge", -1), s);
        if (frame) {
            const double len = glm::length(frame->dir);
            // The port's direction may have any length, so it is normalised here; one close to
            // zero becomes north, since dividing by it would give no usable direction.
            const glm::dvec2 d = len > 1e-9 ? frame->dir / len : glm::dvec2(0.0, -1.0);
            // With z growing southward, this is the right-hand side: heading north, (0, -1), gives
            // (1, 0), which is east.
            const glm::dvec2 right(-d.y, d.x);
            // Half of the half-width puts the car midway between the edge's line and its side. A
            // half-width of 4 shifts it by 2.
            return CarPose{frame->point + right * (frame->half_width * 0.5), d};
        }
    }
    glm::dvec2 xz;
    if (!step_rules::place_xz(place, xz)) return std::nullopt;
    // Backing up here means going south, since the car faces north: (100, 50) with back 8 gives
    // (100, 58).
    return CarPose{xz + glm::dvec2(0.0, back), glm::dvec2(0.0, -1.0)};
}

void MissionAutopilot::park(AutopilotPort& port, NodeRef car, const Json& place, double back) {
    const std::optional<CarPose> pose = park_pose(port, place, back);
    if (pose && car) port.place_car(car, pose->xz, pose->dir);
}

// Looks for a road point at some distance from `from` by trying eight bearings in turn and keeping
// the first that fits. An empty object means that none did.
Json MissionAutopilot::_road_away(const MissionWorld& world, const AutopilotPort& port, glm::dvec2 from,
                                  double distance) {
    for (int k = 0; k < 8; ++k) {
        // Bearings start at 0.4 rad, about 23 degrees, and advance by 45, so none of the eight
        // lies along an axis.
        const double a = 0.4 + k * std::numbers::pi / 4.0;
        const Json snap = world.snap_to_road(from + distance * glm::dvec2(std::cos(a), std::sin(a)));
        glm::dvec2 xz;
        if (!xz_of(snap, "xz", xz)) continue;
        // Snapping can pull the point back toward the start, so the distance is measured again on
        // the snapped point. A spot over water is dropped as well.
        if (glm::distance(xz, from) < AWAY_SHARE * distance || port.over_water(xz)) continue;
        return snap;
    }
    return Json::object();
}

// The mission definition may name, under "test" and then "choix", the option to take for each step
// id. With no such entry, or with an id that matches no option, the first option is taken.
int MissionAutopilot::choice_index(const Json& definition, const Json& step) {
    const Json* test = find_key(definition, "test");
    const Json* choices = test ? find_key(*test, "choix") : nullptr;
    const std::string wanted = choices ? text_of(*choices, text_of(step, "id")) : std::string();
    if (wanted.empty()) return 0;
    int index = 0;
    const Json* options = find_key(step, "options");
    if (options && options->is_array()) {
        for (size_t i = 0; i < options->size(); ++i) {
            // The search runs to the end, so for options a, b, c and a wanted c it gives 2, and if
            // an id appears twice the later one wins.
            if (text_of((*options)[i], "id") == wanted) index = static_cast<int>(i);
        }
    }
    return index;
}

// Chooses where a car should be set down to pass a point: on the road if the snapped spot is close
// enough to the point for the given radius, otherwise at the point itself.
Json MissionAutopilot::pass_target(const Json& point, const Json& snap, double radius) {
    glm::dvec2 at;
    glm::dvec2 road;
    if (step_rules::place_xz(point, at) && xz_of(snap, "xz", road) && glm::distance(at, road) <= PASS_SNAP_SHARE * radius) {
        Json target = point;
        target["xz"] = xz_json(road);
        // The edge and distance replace the old kerb data, so park_pose places the car along the
        // snapped road.
        if (snap.contains("edge")) target["point"] = Json{{"edge", snap["edge"]}, {"s", real_of(snap, "s")}};
        return target;
    }
    // The point itself: with no kerb point the car is set down south of it, facing north.
    Json target = point;
    // Without this key park_pose cannot take its edge branch, which might lead it to a kerb far
    // from the point.
    target.erase("point");
    return target;
}

engine::Task<void> MissionAutopilot::_drive_to(AutopilotPort& port, MissionEngine& service, Json place) {
    glm::dvec2 xz;
    // A place without a position makes the check below fail, so `xz` is not used unset afterwards.
    const bool known = step_rules::place_xz(place, xz);
    const NodeRef car = service.driven_car();
    if (!port.check(port.is_driving() && car && known, format("au volant, vers %s", place_name(place, "?")))) co_return;
    const bool built = co_await port.wait_area(xz, DRIVE_AREA, place_name(place, "destination"));
    (void)built;
    park(port, car, place);
    co_await port.wait_ticks(3);
}

engine::Task<void> MissionAutopilot::_take_car(AutopilotPort& port, MissionEngine& service, std::string name) {
    // Already being at the wheel satisfies the step, whichever car it is.
    if (port.is_driving()) co_return;
    NodeRef car = name.empty() ? NodeRef() : service.world()->find_vehicle(name);
    // An unnamed vehicle, or a name the world does not find, falls back to the test car.
    if (!car) car = port.test_car();
    if (!port.check(static_cast<bool>(car), "voiture à prendre")) co_return;
    glm::dvec2 xz;
    // The player is brought beside the car before entering, a little to the east of it.
    if (node_xz(car, xz)) co_await _walk_to(port, east_of(xz, EAST_OF_CAR));
    port.enter_vehicle(car);
    co_await port.wait_seconds(0.5);
}

// Tries the mission's own vehicle for the id, then the nearest free car around the player, and
// last the test car through _take_car.
engine::Task<void> MissionAutopilot::_retake_car(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                                 std::string id) {
    NodeRef car = id.empty() ? NodeRef() : run.vehicle(id);
    if (!car) car = port.nearest_free_car(service.player_xz(), RETAKE_RADIUS);
    if (!car) {
        co_await _take_car(port, service, "");
        co_return;
    }
    glm::dvec2 xz;
    // No area wait is made here, unlike in _walk_to: the player is set down beside the car at
    // once.
    if (node_xz(car, xz)) port.place_player(east_of(xz, EAST_OF_CAR));
    co_await port.wait_ticks(1);
    port.enter_vehicle(car);
    co_await port.wait_seconds(0.5);
}

engine::Task<void> MissionAutopilot::_take_heli(AutopilotPort& port, MissionEngine& service) {
    _leave_vehicle(port);
    const NodeRef heli = port.helicopter();
    glm::dvec2 xz;
    // A port that has no helicopter returns an empty reference, which fails the check and ends the
    // step here.
    if (!port.check(heli && node_xz(heli, xz), "hélicoptère présent")) co_return;
    port.reset_helicopter();
    // The reset may have moved the helicopter, so its position is read again before the player is
    // sent to it.
    if (!node_xz(heli, xz)) co_return;
    const bool built = co_await port.wait_area(xz, WALK_AREA, "hélistation");
    (void)built;
    port.place_player(xz + glm::dvec2(-4.5, 0.5));
    co_await port.wait_seconds(0.8);
    port.enter_vehicle(heli);
    co_await port.wait_seconds(0.5);
        // Entering returns nothing, so success is judged by asking the engine which vehicle the
        // player is now in.
        port.check(static_cast<bool>(heli) && service.current_vehicle() == heli, "aux commandes de l'hélicoptère");
}

engine::Task<void> MissionAutopilot::_take_bike(AutopilotPort& port) {
    _leave_vehicle(port);
    // Two separate checks tell a city with no bike share from one with no free bike in range.
    if (!port.check(port.has_bike_share(), "vélos en libre-service présents")) co_return;
    const NodeRef bike = port.take_nearest_bike(3000.0);
    if (!port.check(static_cast<bool>(bike), "un vélo libre")) co_return;
    glm::dvec2 xz;
    if (node_xz(bike, xz)) port.place_player(east_of(xz, 1.2));
    port.enter_vehicle(bike);
    co_await port.wait_seconds(0.5);
}

engine::Task<void> MissionAutopilot::_pass_by(AutopilotPort& port, MissionEngine& service, MissionObjective* objective) {
    auto* pass = dynamic_cast<ObjPassBy*>(objective);
    if (!pass) co_return;
    // Points and radius are copied because the loop waits between points, and the engine may
    // finish the objective meanwhile. After this the objective is not touched again.
    const std::vector<Json> points = pass->points;
    const double radius = pass->radius;
    for (const Json& point : points) {
        glm::dvec2 xz;
        if (!step_rules::place_xz(point, xz)) continue;
        if (port.is_driving()) {
            const Json target = pass_target(point, service.world()->snap_to_road(xz), radius);
            glm::dvec2 to = xz;
            // If the target yields no position, the mission's own point is used for the area wait.
            if (!step_rules::place_xz(target, to)) to = xz;
            const bool built = co_await port.wait_area(to, DRIVE_AREA, place_name(point, "point de passage"));
            (void)built;
            park(port, service.driven_car(), target);
            co_await port.wait_ticks(3);
        } else {
            co_await _walk_to(port, xz);
        }
        // Stops at each point for a moment, so the objective can register it before the next jump.
        co_await port.wait_seconds(0.3);
    }
}

engine::Task<void> MissionAutopilot::_park_in(AutopilotPort& port, MissionEngine& service, Json step,
                                              MissionObjective* objective) {
    auto* park_step = dynamic_cast<ObjPark*>(objective);
    glm::dvec2 xz;
    const bool known = park_step && step_rules::place_xz(park_step->place, xz);
    const NodeRef car = service.driven_car();
    if (!port.check(port.is_driving() && car && known, "au volant, vers la place")) co_return;
    const bool built = co_await port.wait_area(xz, DRIVE_AREA, "place de parking");
    (void)built;
    // The step's heading is in degrees clockwise from north: 0 gives the direction (0, -1), and 90
    // gives (1, 0), which is east.
    const double cap = real_of(step, "cap", 0.0) * std::numbers::pi / 180.0;
    // The car goes exactly on the position, without the sideways shift that park_pose applies
    // along an edge.
    port.place_car(car, xz, glm::dvec2(std::sin(cap), -std::cos(cap)));
    co_await port.wait_ticks(3);
}

engine::Task<void> MissionAutopilot::_swim(AutopilotPort& port, MissionEngine& service, MissionObjective* objective) {
    _leave_vehicle(port);
    auto* swim = dynamic_cast<ObjSwim*>(objective);
    MissionRun* run = service.current();
    if (!swim || !run) co_return;
    const int index = run->step_index;
    // The shore and the buoys are copied before the first wait, so the loop does not depend on the
    // objective staying in place.
    const Json shore = swim->place;
    std::vector<Json> spots = swim->buoys;
    // With no buoys listed, the shore point itself is tried as the place to swim.
    if (spots.empty()) spots.push_back(shore);
    for (const Json& spot : spots) {
        glm::dvec2 xz;
        if (!step_rules::place_xz(spot, xz)) continue;
        const bool built = co_await port.wait_area(xz, WALK_AREA, "bouée");
        (void)built;
        // A spot on dry land is skipped; setting the player at water level there would not make it
        // swim.
        if (!port.over_water(xz)) continue;
        // Setting the player 0.4 below the surface puts it in the water: a level of 10 gives a
        // height of 9.6.
        port.place_player_at({xz.x, service.world()->water_level(xz) - 0.4, xz.y});
        service.wake();
        co_await port.wait_seconds(0.7);
    }
    // A step already passed counts the swim.
    port.check(!same_step(service, *run, index) || swim->swum, "le joueur a nagé");
    glm::dvec2 to;
    // The swim ends with the player put down at the shore, whether or not the check above passed.
    if (step_rules::place_xz(shore, to)) co_await _walk_to(port, to);
    co_await port.wait_seconds(0.5);
}

engine::Task<void> MissionAutopilot::_land(AutopilotPort& port, MissionEngine& service, MissionObjective* objective) {
    auto* land = dynamic_cast<ObjLand*>(objective);
    const NodeRef heli = port.helicopter();
    glm::dvec2 xz;
    const bool known = land && step_rules::place_xz(land->place, xz);
    if (!port.check(heli && service.current_vehicle() == heli && known, "aux commandes, vers la zone de pose")) co_return;
    const bool built = co_await port.wait_area(xz, DRIVE_AREA, "zone de pose");
    (void)built;
    port.drop_helicopter(xz, HELI_HEIGHT);
    // Counts the timeout in ticks at 60 to the second, so 20 seconds would be 1200 tries.
    const int ticks = static_cast<int>(LAND_TIMEOUT * 60.0);
    bool landed = false;
    for (int i = 0; i < ticks && !landed; ++i) {
        // The control is asserted again on each tick, and the landing is tested only after that
        // tick has run.
        port.hold_heli_down(true);
        co_await port.wait_ticks(1);
        landed = service.world()->vehicle_landed(heli);
    }
    // Released on success and on timeout alike, and before the check, so the control does not stay
    // down for later steps.
    port.hold_heli_down(false);
    port.check(landed, "hélicoptère posé");
    co_await port.wait_seconds(0.5);
}

engine::Task<void> MissionAutopilot::_wait(AutopilotPort& port, MissionEngine& service, MissionObjective* objective) {
    auto* wait = dynamic_cast<ObjWait*>(objective);
    if (!wait) co_return;
    // Read before the walk, during which the step might end.
    const double duration = wait->duration;
    glm::dvec2 xz;
    // Someone in a vehicle stays there, since _walk_to would make them get out.
    if (step_rules::place_xz(wait->place, xz) && !service.current_vehicle()) co_await _walk_to(port, xz);
    // The extra 0.6 s lets the objective's own timer run out first: a wait of 5 lasts 5.6 here.
    co_await port.wait_seconds(duration + 0.6);
}

engine::Task<void> MissionAutopilot::_talk(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                           MissionObjective* objective) {
    auto* talk = dynamic_cast<ObjDialogue*>(objective);
    if (!talk) co_return;
    const int index = run.step_index;
    if (talk->phase == ObjDialogue::Phase::APPROACH) {
        const std::string role = talk->role;
        const std::string name = run.actor_name(role);
        glm::dvec2 xz(0.0);
        // The person may not have appeared yet, so the planned position stands in for the node,
        // and the origin is the last resort.
        if (!node_xz(run.actor(role), xz) && !planned_xz(run, role, xz)) xz = glm::dvec2(0.0);
        co_await _walk_to(port, east_of(xz, EAST_OF_PERSON));
        // The predicate holds references to `run` and to the local `role`, both of which must
        // outlive the wait; `role` does, as it lives in this coroutine's frame.
        std::function<bool()> has_actor = [&run, &role] { return static_cast<bool>(run.actor(role)); };
        const bool came = co_await port.wait_until(std::move(has_actor), ACTOR_TIMEOUT);
        if (!same_step(service, run, index)) co_return;
        // The person may have appeared somewhere other than planned, so the player is moved again,
        // next to the real position.
        if (came && node_xz(run.actor(role), xz)) {
            port.place_player(east_of(xz, EAST_OF_PERSON));
            co_await port.wait_ticks(1);
            if (!same_step(service, run, index)) co_return;
        }
        // The prompt has to name this very person; a prompt for somebody else nearby fails the
        // check.
        port.check(service.talk_hint(service.player_xz()) == name, format("« E : parler à %s »", name));
        port.press_interact();
        co_await port.wait_frame();
        if (!same_step(service, run, index)) co_return;
        port.check(talk->phase != ObjDialogue::Phase::APPROACH, format("E : %s parle", name));
    }
    // The cap on the number of rounds keeps a dialogue that never leaves its lines from holding
    // the scenario for good.
    for (int i = 0; i < MAX_LINES; ++i) {
        if (!same_step(service, run, index) || talk->phase != ObjDialogue::Phase::LINES) break;
        co_await port.wait_seconds(LINE_PAUSE);
        // Tested again after the pause, because the line may have ended by itself. The step is
        // compared first, so `talk` is not read once the step has passed.
        if (!same_step(service, run, index) || talk->phase != ObjDialogue::Phase::LINES) break;
        talk->skip();
        service.wake();
        co_await port.wait_frame();
    }
}

engine::Task<void> MissionAutopilot::_choose(AutopilotPort& port, MissionEngine& service, MissionRun& run, Json step) {
    const int index = run.step_index;
    co_await port.wait_seconds(0.5);
    // If the step passed during the pause, choosing now could answer a later question.
    if (!same_step(service, run, index)) co_return;
    service.choose(choice_index(run.def, step));
}

engine::Task<void> MissionAutopilot::_group(AutopilotPort& port, MissionEngine& service, MissionRun& run, Json step,
                                            MissionObjective* objective) {
    auto* group = dynamic_cast<ObjGroup*>(objective);
    if (!group) co_return;
    const int index = run.step_index;
    const bool one_of = group->mode == "un_parmi";
    // The children running at the start are noted once. Playing one can end others, so each is
    // looked up again before its turn.
    const std::vector<MissionObjective*> running = group->running();
    const Json* subs = find_key(step, "etapes");
    for (MissionObjective* child : running) {
        if (!same_step(service, run, index)) co_return;
        // A child may have ended while an earlier one played.
        const std::vector<MissionObjective*> still = group->running();
        if (std::find(still.begin(), still.end(), child) == still.end()) continue;
        // Children and the entries of "etapes" are matched by index. A child without an entry
        // keeps the empty object, which has no type, so nothing is played for it.
        Json sub = Json::object();
        for (size_t i = 0; i < group->children.size(); ++i) {
            if (group->children[i].get() == child && subs && subs->is_array() && i < subs->size()) sub = (*subs)[i];
        }
        co_await drive_objective(port, service, run, sub, child);
        service.wake();
        co_await port.wait_seconds(0.4);
        // One child is enough in "un_parmi" mode; the other modes go on through the whole list.
        if (one_of) break;
    }
}

void MissionAutopilot::_pay(AutopilotPort& port, MissionEngine& service, MissionRun& run, MissionObjective* objective) {
    auto* pay = dynamic_cast<ObjPay*>(objective);
    if (pay) {
        // Only the shortfall is added: a price of 5000 with 3200 in hand gives 1800, and a zero or
        // negative result adds nothing.
        const int64_t missing = pay->cents - service.world()->money();
        if (missing > 0) {
            port.top_up(missing);
            // The advance is summed over the run, so 500 already noted plus 1800 becomes 2300.
            run.facts[ADVANCE_FACT] = whole_of(run.facts, ADVANCE_FACT) + missing;
        }
    }
    // Woken even when no money was needed, so the engine can look at the payment again.
    service.wake();
}

engine::Task<void> MissionAutopilot::_search(AutopilotPort& port, MissionEngine& service, Json step) {
    // A step with a level to reach has it set directly; the other kind is simply waited out.
    if (step.contains("atteindre")) {
        service.world()->set_wanted(static_cast<int>(whole_of(step, "atteindre")));
        service.wake();
        co_return;
    }
    // One second beyond the asked time; a step without "secondes" waits 1 second.
    co_await port.wait_seconds(real_of(step, "secondes", 0.0) + 1.0);
}

engine::Task<void> MissionAutopilot::_item(AutopilotPort& port, MissionEngine& service, MissionRun& run, Json step,
                                           MissionObjective* objective) {
    auto* item = dynamic_cast<ObjItem*>(objective);
    if (!item) co_return;
    const int index = run.step_index;
    glm::dvec2 xz;
    if (!port.check(item->spot(xz), "objet ou destinataire à trouver")) co_return;
    co_await _walk_to(port, east_of(xz, EAST_OF_PERSON));
    if (!same_step(service, run, index)) co_return;
    const std::string role = item->role;
    // An empty role means nobody is awaited, so the player stays where the first walk put it.
    if (!role.empty()) {
        std::function<bool()> has_actor = [&run, &role] { return static_cast<bool>(run.actor(role)); };
        const bool came = co_await port.wait_until(std::move(has_actor), ACTOR_TIMEOUT);
        if (!same_step(service, run, index)) co_return;
        // The spot is asked for again now that the person exists, since it may differ from the one
        // used for the walk.
        if (came && item->spot(xz)) {
            port.place_player(east_of(xz, EAST_OF_PERSON));
            co_await port.wait_ticks(1);
        }
    }
    co_await port.wait_seconds(0.4);
    if (!same_step(service, run, index)) co_return;
    // The prompt is read before the key press, which may end the step and take the prompt with it.
    const std::string hint = service.action_hint(service.player_xz());
    port.check(!hint.empty(), format("« E : %s »", hint));
    port.press_interact();
    co_await port.wait_frame();
    // The engine may pass the step at once: a step gone counts as the item handled.
    const bool done = !same_step(service, run, index) || item->done;
    port.check(done, format("E : objet %s", text_of(step, "type") == "livrer" ? "livré" : "pris"));
}

engine::Task<void> MissionAutopilot::_photo(AutopilotPort& port, MissionEngine& service, Json step,
                                            MissionObjective* objective) {
    auto* photo = dynamic_cast<ObjPhoto*>(objective);
    glm::dvec2 xz;
    if (!photo || !step_rules::place_xz(photo->place, xz)) co_return;
    MissionRun* run = service.current();
    // With no run the index is -1, and the test after the walk ends the routine before the run is
    // used.
    const int index = run ? run->step_index : -1;
    const std::string name = place_name(photo->place, "?");
    // Stands at half the permitted distance, kept between 15 and 60: 80 gives 40, 200 gives 60 and
    // 20 gives 15.
    const double back = std::clamp(real_of(step, "distance_max", ObjPhoto::DISTANCE_MAX) * 0.5, 15.0, 60.0);
    // The player is set south of the subject, then turned to face it before the shutter is
    // pressed.
    co_await _walk_to(port, xz + glm::dvec2(0.0, back));
    port.face_player(xz);
    co_await port.wait_seconds(0.6);
    if (!run || !same_step(service, *run, index)) co_return;
    port.press_interact();
    co_await port.wait_frame();
    if (!same_step(service, *run, index)) co_return;
    if (!photo->done) {
        // A photo the framing refuses is not shot anyway: the scenario fails on it.
        std::array<char, 256> line{};
        std::snprintf(line.data(), line.size(), "Scenario: photo de %s déclenchée sans cadrage (%s)", name.c_str(),
                      photo->framing(service.player_xz()).c_str());
        port.print(line.data());
        port.check(false, line.data());
    }
    service.wake();
}

engine::Task<void> MissionAutopilot::_pick_up(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                              MissionObjective* objective) {
    auto* pick = dynamic_cast<ObjPickUp*>(objective);
    if (!pick) co_return;
    const int index = run.step_index;
    const std::string role = pick->role;
    const std::string name = run.actor_name(role);
    // A point given for the pick-up takes precedence over the general place.
    const Json place = kerb_place(pick->point.empty() ? pick->place : pick->point);
    glm::dvec2 xz;
    const bool known = step_rules::place_xz(place, xz);
    const NodeRef car = service.driven_car();
    if (!port.check(port.is_driving() && car && known, format("au volant, vers %s", name))) co_return;
    const bool built = co_await port.wait_area(xz, DRIVE_AREA, name);
    (void)built;
    // The car first stops WITNESS_BACK before the place and moves to STOP_BEFORE at the end, so
    // the person is waited for and pictured with the car at the first stop.
    park(port, car, place, WITNESS_BACK);
    std::function<bool()> has_actor = [&run, &role] { return static_cast<bool>(run.actor(role)); };
    const bool came = co_await port.wait_until(std::move(has_actor), ACTOR_TIMEOUT);
    if (!same_step(service, run, index)) co_return;
    port.check(came, format("%s attend au bord du trottoir", name));
    // The pause and the picture are for runs with a display; a headless run goes straight to the
    // second stop.
    if (came && !port.headless()) {
        co_await port.wait_seconds(1.5);
        if (!same_step(service, run, index)) co_return;
        // For a run "m1" and a role "lea" the picture is named "mission_m1_lea_attend".
        co_await port.witness(car, run.actor(role), "mission_" + run.id + "_" + role + "_attend");
        if (!same_step(service, run, index)) co_return;
    }
    // The car makes this last move even when the person did not come in time; the failed check has
    // already recorded that.
    park(port, car, place, STOP_BEFORE);
}

}  // namespace game::missions
