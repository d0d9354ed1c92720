/*
 * Passes dodge requests on to pedestrians near a bus: both entry points check the distance, and
 * `ask_blocker` also the time held, before `request` checks the node itself.
 */
#include "src/bus/bus_step_aside.h"

#include "src/bus/bus_vehicle.h"
#include "src/npc/contracts/dodging_pedestrian.h"

namespace game {

void BusStepAside::request(engine::Node* node, const BusVehicle& bus, bool still) {
    // A bus without parts is turned away here because part_node(0) is dereferenced below.
    if (!node || node->is_queued_for_deletion() || !node->is_in_group("npc") || bus.part_count() == 0) return;
    auto* walker = dynamic_cast<DodgingPedestrian*>(node);
    if (!walker) return;
    // One test serves both callers: a walker at 0.2 m/s passes only for `ask`, one at 1 m/s only
    // for `ask_blocker`.
    if ((walker->ground_speed() <= STILL) != still) return;
    ++asked;
    walker->dodge(*bus.part_node(0), CLEAR);
}

void BusStepAside::ask(engine::Node* node, const BusVehicle& bus, double distance) {
    if (distance >= AHEAD) return;
    request(node, bus, true);
}

void BusStepAside::ask_blocker(engine::Node* blocker, const BusVehicle& bus, double distance, double held) {
    if (held < HELD_AFTER || distance >= AHEAD) return;
    request(blocker, bus, false);
}

}  // namespace game
