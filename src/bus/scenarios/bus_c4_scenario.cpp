/*
 * Puts a bus and the player at the boarding stop through BusScenario::place_before_stop, then
 * takes the player through boarding, sitting down, the ride and getting off. Each stage waits for
 * a condition with a time limit and then checks the result; a wrong text is noted and the ride
 * goes on, while a stage the next ones depend on ends the run. Bus, network, player and display
 * are held through ObjectRef, since a wait may outlive them, and are tested again after it. When
 * the bus does not arrive, the functions of bus_c4_diagnosis supply the failure text.
 */
#include "src/bus/scenarios/bus_c4_scenario.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_vehicle.h"
#include "src/bus/scenarios/bus_c4_diagnosis.h"
#include "src/bus/scenarios/bus_scenario.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_base.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/vehicle_rider.h"
#include "src/systems/surface_height.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_routed_sim.h"
#include "src/tram/ride_display.h"
#include "src/tram/ride_info.h"
#include "src/tram/vehicle_interior.h"

namespace game {

namespace {

// Two counters come out as "{a: 2, b: 0}", in the order the container yields them; no counter
// gives "{}".
std::string guard_stats(const BusNetwork& net) {
    std::string out;
    for (const auto& [key, count] : net.guard().stats()) out += engine::format("%s%s: %d", out.empty() ? "" : ", ", key.c_str(), count);
    return "{" + out + "}";
}

// The findings "a" and "b" give "[a, b]", an empty list "[]".
std::string bracketed(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& s : list) out += (out.empty() ? "" : ", ") + s;
    return "[" + out + "]";
}

}  // namespace

engine::Task<void> BusC4Scenario::run(ScenarioLauncher& r) {
    const BusPlacement p = co_await BusScenario::place_before_stop(r, REF, BOARD_AT, DESTINATION);
    if (p.empty()) co_return;
    const engine::ObjectRef<BusVehicle> bus = p.bus;
    const engine::ObjectRef<BusNetwork> net = p.net;
    const engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));

    // --- boarding
    const auto at_platform = [bus] { return bus && bus->is_stopped_at_platform(); };
    // The failure text reads the bus and the network only after testing them, as the wait also
    // times out when the bus has gone.
    if (!co_await r._wait_until(at_platform, BOARD_STOP_WAIT)) {
        co_return r._fail(engine::format("le C4 ne s'arrête pas à %s (avant à %.0f m, arrêt à %.0f m ; %s)", BOARD_AT,
                                         bus ? bus->head_distance() : 0.0, p.stop.distance,
                                         bus && net ? net->wait_reason(*bus.get()).c_str() : "bus disparu"));
    }
    r._check(std::abs(bus->head_distance() - p.stop.distance) < STOP_TOLERANCE, engine::format("C4 arrêté à %s", BOARD_AT));
    // The same label is expected in the boarding prompt here and on the ride display once aboard,
    // so both must build it from the line's ref, the arrow and the destination.
    const std::string label = std::string(bus->line_ref()) + std::string(RideInfo::ARROW) + std::string(RideInfo::destination(p.route->name));
    const std::string expected = engine::format(std::string(CarTheft::HINT_BOARD).c_str(), label.c_str());
    // The text is captured by reference: it is a local of this coroutine, whose frame outlives the
    // wait that calls the lambda.
    const auto prompted = [player, &expected] { return player && prompt_of(player.get()) == expected; };
    // The wait's result is dropped because the check below compares again and can then quote both
    // texts.
    co_await r._wait_until(prompted, PROMPT_WAIT);
    r._check(prompt_of(player.get()) == expected,
             engine::format("invite « %s » (attendue : « %s »)", prompt_of(player.get()).c_str(), expected.c_str()));
    co_await r._wait_sim(0.5);
    co_await r._capture("bus_c4_1_invite");
    r._press_interact();
    // This phase is awaited just to time the picture; whether boarding worked is judged further
    // down, by the vehicle the player rides.
    const auto stepping_in = [player] { return player && player->rider() && player->rider()->phase() == VehicleRider::Phase::STEP_IN; };
    co_await r._wait_until(stepping_in, STEP_IN_WAIT);
    co_await r._capture("bus_c4_montee");
    const auto aboard = [player] { return player && player->is_aboard(); };
    co_await r._wait_until(aboard, ABOARD_WAIT);
    if (!player || !bus) co_return r._fail("joueur ou bus disparu");
    // Being aboard is not enough: the vehicle ridden must be this very bus.
    const bool on_bus = player->riding_tram() == bus.get();
    if (!r._check(on_bus, engine::format("E sur le quai de %s : le joueur monte dans le C4 (%s)", BOARD_AT,
                                         on_bus ? "à bord" : _boarding_state(*r.tree(), player.get(), *bus.get()).c_str()))) {
        co_return;
    }

    // Looked up once the player is aboard. If no display is found, both texts below stay empty and
    // the check fails without a dereference.
    const engine::ObjectRef<RideDisplay> display(player->get_node_as<RideDisplay>(RideDisplay::NAME));
    const std::string at_stop = std::string("Arrêt : ") + BOARD_AT;
    const auto shows_stop = [display, &at_stop] { return display && display->stop_text() == at_stop; };
    co_await r._wait_until(shows_stop, 1.0);
    const std::string line_text = display ? display->line_text() : std::string();
    const std::string stop_text = display ? display->stop_text() : std::string();
    r._check(line_text == label && stop_text == at_stop, engine::format("afficheur « %s / %s »", line_text.c_str(), stop_text.c_str()));
    const std::string leave_hint(CarTheft::HINT_LEAVE);
    const auto leave_prompt = [player, &leave_hint] { return player && prompt_of(player.get()) == leave_hint; };
    co_await r._wait_until(leave_prompt, 1.0);
    r._check(prompt_of(player.get()) == leave_hint, engine::format("à bord à l'arrêt : « %s »", prompt_of(player.get()).c_str()));
    // The state alone could hold at a standstill, so more than 1 m/s is asked for as well.
    const auto running = [bus] { return bus && bus->motion_state() == TramMotionState::RUNNING && bus->speed() > 1.0; };
    if (!co_await r._wait_until(running, DEPART_WAIT)) co_return r._fail(engine::format("le C4 ne repart pas de %s", BOARD_AT));

    // --- a seat and the ride display
    co_await r._wait_sim(SEAT_DELAY);
    if (!player || !bus) co_return r._fail("joueur ou bus disparu");
    // A rider in another phase skips the walk and the seat; the prompt for standing up, checked
    // below, still judges the outcome.
    if (VehicleRider* rider = player->rider(); rider && rider->phase() == VehicleRider::Phase::WALK) {
        rider->set_look_yaw(0.0f);
        // Forty steps of 1/60 s, about 0.67 s of walking, run in one go with no frame in between.
        for (int i = 0; i < WALK_STEPS; ++i) rider->update(1.0 / 60.0, {0.0f, 1.0f}, false);
        const VehicleInterior* room = rider->room();
        // A missing room and no seat within reach both give -1, which the check stops before
        // sit_at gets the index.
        const int seat = room ? room->nearest_seat(rider->pos(), SEAT_REACH) : -1;
        if (r._check(seat >= 0, "place libre près du joueur dans le C4")) rider->sit_at(seat, false);
        const auto seated = [player] { return player && player->rider() && player->rider()->phase() == VehicleRider::Phase::SEATED; };
        r._check(co_await r._wait_until(seated, SIT_WAIT), "assis dans le C4");
    }
    const std::string next_stop = std::string("Prochain arrêt : ") + LEAVE_AT;
    r._check(display && display->stop_text() == next_stop,
             engine::format("afficheur en route « %s »", display ? display->stop_text().c_str() : ""));
    const std::string stand_hint(CarTheft::HINT_STAND);
    const auto stand_prompt = [player, &stand_hint] { return player && prompt_of(player.get()) == stand_hint; };
    co_await r._wait_until(stand_prompt, 1.0);
    r._check(prompt_of(player.get()) == stand_hint, engine::format("assis en marche : « %s »", prompt_of(player.get()).c_str()));
    co_await r._capture("bus_c4_2_afficheur");

    // --- the arrival, a cycle without progress ending the wait
    const double ride_start = r._sim_time();
    double last = bus ? bus->head_distance() : 0.0;
    // A cycle that brings the bus from 400 m to 401.5 m gains less than STALL_PROGRESS and ends
    // the wait. The total limit is tested between cycles, so the wait can run past it by up to one
    // cycle.
    while (bus && !bus->is_stopped_at_platform()) {
        if (co_await r._wait_until(at_platform, STALL)) break;
        if (!bus) break;
        if (bus->head_distance() - last < STALL_PROGRESS || r._sim_time() - ride_start > ARRIVAL_LIMIT) break;
        last = bus->head_distance();
        r._progress(engine::format("C4 à %.0f m vers %s", last, LEAVE_AT));
    }
    if (!bus || !net) co_return r._fail("bus disparu");
    const TrafficCars* cars = TrafficCars::instance();
    const int running_cars = cars && cars->sim() ? static_cast<int>(cars->sim()->cars().size()) : 0;
    engine::log::report(engine::format("Scenario: C4 de %s à %s en %.0f s", BOARD_AT, LEAVE_AT, r._sim_time() - ride_start));
    engine::log::report(engine::format("Scenario: garde des bus %s, %d voitures en circulation", guard_stats(*net.get()).c_str(), running_cars));

    // --- what holds it, when it never got there
    if (!bus->is_stopped_at_platform()) {
        // Keyed by instance id rather than by pointer, because a pedestrian may be gone after the
        // watch below.
        std::unordered_map<uint64_t, glm::vec3> before;
        r.tree()->for_each_in_group<NPCBase>("npc", [&](NPCBase& npc) { before[npc.instance_id()] = npc.global_position(); });
        co_await r._wait_sim(JAM_WATCH);
        if (!bus || !net) co_return r._fail("bus disparu");
        // The bus may have arrived during those 3 s; the run then goes on to the alighting instead
        // of failing.
        if (!bus->is_stopped_at_platform()) {
            print_jam_lines(*net.get(), *bus.get());
            const std::vector<std::string> findings = jam_findings(*r.tree(), *bus.get(), before);
            const std::string cause(net->guard().cause_text(*bus.get()));
            co_return r._fail(engine::format("le C4 n'arrive pas à %s (avant à %.0f m ; %s ; garde : %s ; devant : %s)", LEAVE_AT,
                                             bus->head_distance(), net->wait_reason(*bus.get()).c_str(), cause.empty() ? "-" : cause.c_str(),
                                             bracketed(findings).c_str()));
        }
    }

    // --- alighting
    co_await r._wait_until(leave_prompt, 1.0);
    const std::string stop_name = RideInfo::current_stop(*bus.get());
    r._check(stop_name == LEAVE_AT, engine::format("arrêt %s", stop_name.c_str()));
    r._check(prompt_of(player.get()) == leave_hint, engine::format("invite « %s »", prompt_of(player.get()).c_str()));
    r._press_interact();
    const auto off = [player] { return player && !player->riding_tram(); };
    if (!r._check(co_await r._wait_until(off, ALIGHT_WAIT), engine::format("E à %s : le joueur descend", LEAVE_AT))) co_return;
    co_await r._wait_sim(LAND_WAIT);
    if (!player || !bus) co_return r._fail("joueur ou bus disparu");
    const glm::vec3 at = player->global_position();
    r._check(bus->distance_to_body(at) > OUT_OF_BODY, "hors du bus");
    // Floor contact passes by itself. Without it, a player at 9.6 m over a surface at 10.0 m
    // passes and one at 9.4 m fails, which catches a fall through the ground.
    r._check(player->is_on_floor() || at.y > SurfaceHeight::at(at.x, at.z) - GROUND_TOLERANCE, "joueur sur le sol");
    co_await r._capture("bus_c4_3_descente");
}

}  // namespace game
