#pragma once
// Turns shape descriptions into Bullet shapes. Internal to engine/physics.

#include <array>
#include <memory>
#include <string_view>
#include <variant>

#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/body_store.h"

namespace engine::physics {

// Builds the Bullet shape of `shape` and gives it to `owner`; null (with a warning naming
// `who`) when the description is unusable.
[[nodiscard]] btCollisionShape* build_shape(const Shape& shape, BodyRecord& owner, std::string_view who);

// A query shape built in place, without allocating.
class QueryShapeHolder {
public:
    // Null shape() when the description is unusable.
    explicit QueryShapeHolder(const QueryShape& shape);
    QueryShapeHolder(const QueryShapeHolder&) = delete;
    QueryShapeHolder& operator=(const QueryShapeHolder&) = delete;

    [[nodiscard]] btConvexShape* shape() { return built_; }

private:
    std::array<btVector3, QueryShape::MAX_CONVEX_POINTS> points_;
    std::variant<std::monostate, btSphereShape, btCapsuleShape, btBoxShape, btConvexPointCloudShape> storage_;
    btConvexShape* built_ = nullptr;
};

}  // namespace engine::physics
