/*
 * Puts a drivable car back at its spawn and clears traffic around it; other nodes are ignored.
 */
#include "src/essais/remise_essai.h"

#include "engine/scene3d/node3d.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {

void RemiseEssai::vehicule(engine::Node& vehicle, RoadTraffic* traffic) {
    auto* car = dynamic_cast<DrivableCar*>(&vehicle);
    if (!car) return;
    car->reset_to_spawn();
    auto* node = dynamic_cast<engine::Node3D*>(&vehicle);
    // Read after the reset, so the cleared area surrounds the spawn place.
    if (traffic && node && node->is_inside_tree()) {
        (void)traffic->clear_around(node->global_position(), DEGAGEMENT);
    }
}

}  // namespace game
