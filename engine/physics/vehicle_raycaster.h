#pragma once
// The wheels' suspension rays. Bullet's own raycaster sees collision group 1 only; this one
// honours the car's mask and exceptions and remembers what each wheel stands on.
// Internal to engine/physics.

#include <vector>

#include <BulletDynamics/Vehicle/btVehicleRaycaster.h>

#include "engine/physics/vehicle_body.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {

class VehicleBody::Raycaster : public btVehicleRaycaster {
public:
    Raycaster(PhysicsWorld::Impl& world, BodyHandle chassis, int wheel_count);

    // Bullet casts the wheels' rays in wheel order once per update.
    void begin_update() { next_wheel_ = 0; }
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
    [[nodiscard]] BodyHandle ground(int wheel) const { return grounds_[static_cast<std::size_t>(wheel)]; }

private:
    PhysicsWorld::Impl& world_;
    BodyHandle chassis_;
    std::vector<BodyHandle> grounds_;
    int next_wheel_ = 0;
};

}  // namespace engine::physics
