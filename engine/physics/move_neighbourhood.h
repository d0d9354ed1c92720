#pragma once
// What one character move can touch, gathered once per move: the objects around it and the
// triangles of nearby meshes. Its sweeps, floor ray and push-out test then skip the broadphase
// and the triangles they run along. Internal to engine/physics.

#include <array>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/query_callbacks.h"

namespace engine::physics {

class MoveNeighbourhood {
public:
    static constexpr int MAX_OBJECTS = 32;
    static constexpr int MAX_TRIANGLES = 192;

    // Gathers what the filter accepts within [lo, hi]. False when it does not all fit: the
    // caller then asks the world directly.
    [[nodiscard]] bool gather(btCollisionWorld& world, const HitFilter& filter, const btVector3& lo, const btVector3& hi);
    [[nodiscard]] bool covers(const btVector3& lo, const btVector3& hi) const;

    void sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to, SweepCallback& callback) const;
    void ray(const btVector3& from, const btVector3& to, RayCallback& callback) const;
    // Contacts of `self` with the gathered objects; static ones only when asked.
    void contacts(btCollisionWorld& world, btCollisionObject& self, bool include_static,
                  PenetrationCallback& callback) const;

private:
    struct Triangle {
        btVector3 a, b, c;
        btVector3 normal;          // unit
        btVector3 lo, hi;          // bounds
        btCollisionObject* object = nullptr;
        int index = 0;
        float margin = 0.0f;
    };
    friend class NeighbourCollector;
    friend class TriangleCollector;

    [[nodiscard]] bool gather_triangles(btCollisionObject& mesh);
    void compound_contacts(btCollisionWorld& world, btCollisionObject& self, btCollisionObject& object,
                           PenetrationCallback& callback) const;
    void sweep_triangle(const Triangle& triangle, const btConvexShape& shape, const btTransform& from,
                        const btTransform& to, SweepCallback& callback) const;

    btVector3 region_lo_{0, 0, 0};
    btVector3 region_hi_{0, 0, 0};
    std::array<btCollisionObject*, MAX_OBJECTS> objects_{};
    int object_count_ = 0;
    std::array<btCollisionObject*, MAX_OBJECTS> meshes_{};
    int mesh_count_ = 0;
    std::array<Triangle, MAX_TRIANGLES> triangles_{};
    int triangle_count_ = 0;
    bool overflow_ = false;
};

}  // namespace engine::physics
