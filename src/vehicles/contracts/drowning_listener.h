#pragma once
// DrowningListener: who hears that an occupied car has sunk (group "noyade"; the main scene,
// once the start zone is placed). It runs the driver's respawn and then puts the car back.

namespace engine {
class Node3D;
}

namespace game {

class VehicleBase;

class DrowningListener {
public:
    static constexpr const char* GROUP = "noyade";

    virtual ~DrowningListener() = default;
    virtual void _on_vehicle_drowned(VehicleBase& vehicle, engine::Node3D* driver) = 0;
};

}  // namespace game
