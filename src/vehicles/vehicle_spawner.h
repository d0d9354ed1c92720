#pragma once
// VehicleSpawner: the main scene's node "VehicleSpawner", parent of the player's own car and of
// the other drivable cars the game keeps at the top level (the test cars of automated runs); a
// saved game looks the car the player was driving up under it by name.

#include <glm/vec2.hpp>

#include "engine/scene3d/node3d.h"

namespace game {

class PlayerCar;

class VehicleSpawner : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "VehicleSpawner";

    VehicleSpawner();

    // Called once the start zone is loaded, with the map's reference position: adds the
    // player's car, which claims its parked car once its street is loaded.
    void setup(glm::dvec2 reference_position);
    [[nodiscard]] PlayerCar* player_car() const { return player_car_; }

protected:
    void _enter_tree() override { register_as(NODE_NAME); }

private:
    PlayerCar* player_car_ = nullptr;  // a child
};

}  // namespace game
