/*
 * Answers each suspension ray with the hit the car's filter lets through, pairing rays with wheels
 * purely by call order since begin_update() reset the counter.
 */
#include "engine/physics/vehicle_raycaster.h"

#include "engine/physics/query_callbacks.h"

namespace engine::physics {

VehicleBody::Raycaster::Raycaster(PhysicsWorld::Impl& physics, BodyHandle car, int wheel_count)
    : world_(physics), chassis_(car), grounds_(static_cast<std::size_t>(wheel_count)) {}

void* VehicleBody::Raycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    const int wheel = next_wheel_++;
    BodyHandle* ground = wheel < static_cast<int>(grounds_.size()) ? &grounds_[static_cast<std::size_t>(wheel)] : nullptr;
    // Cleared first, so both early returns below leave the wheel with a null ground.
    if (ground) *ground = {};
    const BodyRecord* car = world_.store.get(chassis_);
    if (!car) return nullptr;
    // With the car as self, the ray skips its own body and exceptions listed on either side.
    const HitFilter filter{&world_.store, QueryFilter{car->mask, {}, false}, chassis_};
    RayCallback ray(from, to, filter);
    world_.world->rayTest(from, to, ray);
    // A hit without contact response ends the search: the wheel counts as off the ground.
    if (!ray.hasHit() || !ray.m_collisionObject->hasContactResponse()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    // Share of the way from `from` to `to`: 0.25 on a 0.6 m ray is 0.15 m.
    result.m_distFraction = ray.m_closestHitFraction;
    if (ground) *ground = world_.store.handle_of_slot(ray.m_collisionObject->getUserIndex());
    return const_cast<btCollisionObject*>(ray.m_collisionObject);
}

}  // namespace engine::physics
