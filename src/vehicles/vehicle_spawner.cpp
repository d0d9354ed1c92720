/*
 * Adds the player's car as a child at the first setup() call and times its creation; later calls
 * change nothing.
 */
#include "src/vehicles/vehicle_spawner.h"

#include "src/socle/startup_profile.h"
#include "src/vehicles/player_car.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

VehicleSpawner::VehicleSpawner() : Node3D(NODE_NAME) {}

void VehicleSpawner::setup(glm::dvec2) {
    if (player_car_) return;
    const auto begin = StartupProfile::begin();
    player_car_ = emplace_child<PlayerCar>();
    StartupProfile::end("voitures du joueur", begin);
}

}  // namespace game
