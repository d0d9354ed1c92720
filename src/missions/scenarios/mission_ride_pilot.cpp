/*
 * Plays the ride steps of a mission for the autopilot, as coroutines that act through the port and
 * wait on polled conditions. A transit ride looks for a running vehicle that the step accepts,
 * boards it, waits for the objective to note the ride, then walks to the alighting stop. A cab
 * ride takes the order through begin, choose and confirm, waits for the car, boards, skips the
 * trip and books the fare in the run's facts. Both depend on the mission engine's current run,
 * which can change during any wait.
 */
#include "src/missions/scenarios/mission_ride_pilot.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_run.h"
#include "src/missions/moteur/objectives/obj_order_ride.h"
#include "src/missions/moteur/objectives/obj_transit.h"
#include "src/missions/moteur/objectives/step_rules.h"
#include "src/missions/scenarios/mission_autopilot.h"
#include "src/rides/contracts/cab_service.h"

namespace game::missions {

engine::Task<void> MissionRidePilot::run(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                         MissionObjective* objective, Json step) {
    if (text_of(step, "type") == "commander_course") {
        co_await order_ride(port, service, run, objective);
    } else {
        co_await _ride(port, service, objective, std::move(step));
    }
}

engine::Task<void> MissionRidePilot::_ride(AutopilotPort& port, MissionEngine& service, MissionObjective* objective,
                                           Json step) {
    auto* transit = dynamic_cast<ObjTransit*>(objective);
    // The run pointer and step index are remembered here and compared after later waits, which
    // tells whether the mission ended or moved to another step meanwhile.
    MissionRun* run = service.current();
    if (!transit || !run) co_return;
    const int index = run->step_index;
    // Copied so that the final walk does not read the objective, which may no longer be the
    // current one by then.
    const Json alight = transit->alight;
    glm::dvec2 xz;
    if (step_rules::place_xz(transit->board, xz)) co_await MissionAutopilot::walk_to(port, xz);
    const bool train = text_of(step, "reseau") == "train";
    MissionWorld* world = service.world();
    // Called once per poll and again after the wait, because the wait reports only that a vehicle
    // was found, not which one. The step is captured by reference and stays alive in this
    // coroutine's frame.
    const auto accepted = [&port, world, &step]() -> NodeRef {
        for (const NodeRef& vehicle : port.running_vehicles()) {
            if (vehicle && ObjTransit::accepts(world->transport_line(vehicle), step)) return vehicle;
        }
        return {};
    };
    std::function<bool()> found = [&accepted] { return static_cast<bool>(accepted()); };
    const bool came = co_await port.wait_until(std::move(found), train ? TRAIN_WAIT : VEHICLE_WAIT);
    NodeRef vehicle = came ? accepted() : NodeRef();
    // A spare train goes through the same line test as running ones, so a train of another line
    // still ends in the failed check below.
    if (!vehicle && train) {
        const NodeRef spare = port.spawn_train();
        if (spare && ObjTransit::accepts(world->transport_line(spare), step)) vehicle = spare;
    }
    if (!port.check(static_cast<bool>(vehicle), "un véhicule de la ligne " + text_of(step, "ligne", "?") + " circule")) {
        co_return;
    }
    if (service.current() != run || run->step_index != index) co_return;
    port.board_tram(vehicle);
    // The order of the tests matters: transit is read only while the same run is still on the same
    // step. A change of run or step also ends the wait.
    std::function<bool()> rode = [&service, run, index, transit] {
        return service.current() != run || run->step_index != index || transit->rode;
    };
    const bool aboard = co_await port.wait_until(std::move(rode), ABOARD_WAIT);
    const bool same = service.current() == run && run->step_index == index;
    const std::string ref = text_of(world->transport_line(vehicle), "ligne", "?");
    // If the step has already moved on, the ride counts as made without reading the objective; the
    // service must still name this vehicle as the player's transport.
    port.check(aboard && (!same || transit->rode) && service.transport() == vehicle, "à bord (ligne " + ref + ")");
    co_await port.wait_seconds(0.6);
    port.leave_tram();
    if (step_rules::place_xz(alight, xz)) co_await MissionAutopilot::walk_to(port, xz);
}

engine::Task<void> MissionRidePilot::order_ride(AutopilotPort& port, MissionEngine& service, MissionRun& run,
                                                MissionObjective* objective) {
    auto* order_step = dynamic_cast<ObjOrderRide*>(objective);
    CabService* cab = port.cab_service();
    glm::dvec2 xz;
    if (!cab || !order_step || !step_rules::place_xz(order_step->place, xz)) co_return;
    const std::string name = text_of(order_step->place, "nom", "?");
    if (port.is_driving()) port.exit_vehicle();
    std::function<bool()> traffic = [cab] { return cab->context().traffic; };
    const bool ready = co_await port.wait_until(std::move(traffic), TRAFFIC_WAIT);
    (void)ready;
    std::function<bool()> left_waiting = [cab] { return cab->order.state != CabOrder::State::WAITING; };
    for (int attempt = 0; attempt < ORDER_ATTEMPTS; ++attempt) {
        // An empty string means the call was accepted. The first refusal stops the chain and is
        // the text shown in the check.
        std::string refusal = cab->begin();
        if (refusal.empty()) refusal = cab->choose(xz, name);
        if (refusal.empty()) refusal = cab->confirm();
        std::array<char, 256> label{};
        std::snprintf(label.data(), label.size(), "course commandée vers %s (%s)", name.c_str(), refusal.c_str());
        if (!port.check(refusal.empty(), label.data())) {
            cab->on_world_jump();  // no order stays live
            co_return;
        }
        // One attempt waits up to 3 x 90 = 270 s, with a progress line after each part. The
        // predicate is not moved into the wait because later rounds use it again.
        for (int i = 0; i < ARRIVAL_WAITS; ++i) {
            const bool moved = co_await port.wait_until(left_waiting, ARRIVAL_WAIT);
            (void)moved;
            std::array<char, 64> line{};
            std::snprintf(line.data(), line.size(), "voiture commandée à %.0f m", cab->order.car_distance_m);
            port.progress(line.data());
        }
        if (cab->order.state == CabOrder::State::ARRIVED) break;
        std::array<char, 160> line{};
        // State and reason are printed before the cancellation below. With the pause, four failed
        // attempts can take 4 x (270 + 2) = 1088 s.
        std::snprintf(line.data(), line.size(), "Scenario: voiture commandée non arrivée (état %d, %s), nouvel essai",
                      static_cast<int>(cab->order.state), cab->order.reason.c_str());
        port.print(line.data());
        cab->on_world_jump();  // cancelled without fee
        co_await port.wait_seconds(RETRY_PAUSE);
    }
    const std::string why(cab->order.reason_text());
    if (!port.check(cab->order.state == CabOrder::State::ARRIVED, "la voiture commandée arrive (" + why + ")")) co_return;
    if (const std::optional<glm::dvec3> door = port.exit_point(cab->cab())) {
        port.place_player_at(*door + glm::dvec3(0.0, 0.3, 0.0));
    }
    cab->forget_player_position();
    co_await port.wait_ticks(4);
    PlayerCharacter* player = port.player_character();
    // The result is dropped because the wait for ABOARD below decides whether boarding worked.
    if (player) (void)cab->try_board(*player);
    std::function<bool()> aboard = [cab] { return cab->order.state == CabOrder::State::ABOARD; };
    const bool riding = co_await port.wait_until(std::move(aboard), 10.0);
    if (!port.check(riding, "le joueur est passager de la voiture commandée")) co_return;
    service.wake();
    co_await port.wait_seconds(1.0);
    (void)cab->skip();
    std::function<bool()> ended = [cab] { return cab->order.finished() && !cab->skipping(); };
    const bool over = co_await port.wait_until(std::move(ended), 60.0);
    (void)over;
    const int64_t charged = cab->order.charged_cents;
    port.check(cab->order.state == CabOrder::State::PAID, "course payée : " + port.money_text(charged));
    // Kept as a negative advance that adds up over several rides: a fare of 850 takes 0 to -850,
    // and MissionScenario::_run_mission subtracts that value, so its spending rises by 850.
    run.facts[MissionAutopilot::ADVANCE_FACT] = whole_of(run.facts, MissionAutopilot::ADVANCE_FACT) - charged;
    co_await port.wait_ticks(4);
    service.wake();
}

}  // namespace game::missions
