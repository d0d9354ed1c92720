#pragma once
// Bullet result callbacks that honour our layers, exclusions and exceptions. Internal to engine/physics.

#include <array>
#include <span>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/world_impl.h"

namespace engine::physics {

class RayCallback : public btCollisionWorld::ClosestRayResultCallback {
public:
    RayCallback(const btVector3& from, const btVector3& to, const HitFilter& filter)
        : ClosestRayResultCallback(from, to), filter_(filter) {
        // Bullet's default ray against convex shapes stops up to about a centimetre short.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) override;

    int child = -1;   // compound child index of the closest hit

private:
    const HitFilter& filter_;
};

// Closest hit of a translated convex shape. Surfaces that the motion leaves or runs along do
// not stop it, so a shape resting against a wall can slide along it.
class SweepCallback : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(const btVector3& motion, const HitFilter& filter) : motion_(motion), filter_(filter) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normal_in_world) override;

    const btCollisionObject* hit_object = nullptr;
    btVector3 hit_point{0, 0, 0};
    btVector3 hit_normal{0, 0, 0};
    int child = -1;

private:
    btVector3 motion_;
    const HitFilter& filter_;
};

// Bodies touching a query object, each once, up to the room in `out`.
class OverlapCallback : public btCollisionWorld::ContactResultCallback {
public:
    OverlapCallback(const btCollisionObject& query, const PhysicsWorld::Impl& world, const HitFilter& filter,
                    std::span<OverlapHit> out)
        : query_(query), world_(world), filter_(filter), out_(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0,
                             const btCollisionObjectWrapper* wrap1, int part1, int index1) override;

    int count = 0;

private:
    const btCollisionObject& query_;
    const PhysicsWorld::Impl& world_;
    const HitFilter& filter_;
    std::span<OverlapHit> out_;
};

// Deepest penetration of a query object into what the filter accepts, for pushing it out.
class PenetrationCallback : public btCollisionWorld::ContactResultCallback {
public:
    static constexpr int MAX_POINTS = 16;

    PenetrationCallback(const btCollisionObject& query, const HitFilter& filter, bool include_static)
        : query_(query), filter_(filter), include_static_(include_static) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0, int index0,
                             const btCollisionObjectWrapper* wrap1, int part1, int index1) override;

    struct Point {
        btVector3 normal;   // pushes the query object out
        float depth = 0.0f;
    };
    std::array<Point, MAX_POINTS> points{};
    int count = 0;

private:
    const btCollisionObject& query_;
    const HitFilter& filter_;
    bool include_static_;
};

}  // namespace engine::physics
