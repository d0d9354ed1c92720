#pragma once
// Bullet's raycast vehicle, stepped only while the car is awake and dynamic, with each wheel's
// rolling speed measured over the step. Internal to engine/physics.

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/vehicle_body.h"
#include "engine/physics/vehicle_raycaster.h"

namespace engine::physics {

class VehicleBody::Action : public btRaycastVehicle {
public:
    Action(btRigidBody& chassis, VehicleBody::Raycaster& raycaster);

    void updateAction(btCollisionWorld* world, btScalar step) override;
    [[nodiscard]] float rotation_speed(int wheel) const { return speeds_[static_cast<std::size_t>(wheel)]; }
    void add_wheel(const WheelSettings& wheel, glm::vec3 center_of_mass);
    void apply(const WheelSettings& settings, int wheel);

private:
    VehicleBody::Raycaster& rays_;
    std::vector<float> speeds_;
};

}  // namespace engine::physics
