/*
 * Reports the player to the ferry network and turns the jump key into a dive. The network is found
 * by group and looked up again if the reference empties; without one a tick does nothing, not even
 * a dive. Swimmers are sent before the dive, so a diver is reported on the next tick at the
 * earliest.
 */
#include "src/player/boat_passenger.h"

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "src/navibus/contracts/river_ferries.h"
#include "src/player/player.h"
#include "src/player/vehicle_rider.h"
#include "src/tram/ridable_vehicle.h"

namespace game {

BoatPassenger::BoatPassenger() : Node(NAME) {}

void BoatPassenger::_ready() { set_physics_process(true); }

Swimmers BoatPassenger::swimmers(const Player& player) {
    Swimmers s;
    if (player.riding_tram() || player.is_driving() || !player.is_in_water()) return s;
    s.points[0] = player.global_position();
    s.count = 1;
    return s;
}

bool BoatPassenger::can_dive(const Player& player) {
    const RidableVehicle* ride = player.ride();
    const VehicleRider* rider = player.rider();
    return ride && ride->offers_dive() && rider && rider->phase() == VehicleRider::Phase::WALK && ride->can_dive_from();
}

bool BoatPassenger::dive(Player& player) {
    if (!can_dive(player)) return false;
    RidableVehicle* ride = player.ride();
    // The side must be set before leave_tram and goes back to 0 afterwards, so this choice does
    // not linger on the ride. Standing at x = -0.4 gives -1; x = 0 gives 1.
    ride->set_exit_side(player.rider()->pos().x >= 0.0f ? 1 : -1);
    player.leave_tram();
    ride->set_exit_side(0);
    return true;
}

void BoatPassenger::_physics_process(double) {
    auto* player = dynamic_cast<Player*>(parent());
    engine::SceneTree* t = tree();
    if (!player || !t) return;
    if (!network_) network_ = t->first_in_group<RiverFerries>(RiverFerries::GROUP);
    RiverFerries* network = network_.get();
    if (!network) return;
    const Swimmers s = swimmers(*player);
    network->set_swimmers(s.span());
    if (engine::input::Input::is_action_just_pressed("jump")) (void)dive(*player);
}

}  // namespace game
