#pragma once
// Conversions between our glm values and Bullet's. Internal to engine/physics.

#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_types.h"

namespace engine::physics {

static_assert(sizeof(btScalar) == sizeof(float), "Bullet must be built in single precision");

[[nodiscard]] inline btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
[[nodiscard]] inline glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
[[nodiscard]] inline btQuaternion to_bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
[[nodiscard]] inline glm::quat to_glm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// A zero or non-finite rotation counts as none rather than poisoning the simulation.
[[nodiscard]] inline btTransform to_bt(const Pose& pose) {
    const float len = glm::length(pose.rotation);
    const btQuaternion q = len > 1e-6f && std::isfinite(len) ? to_bt(pose.rotation / len)
                                                             : btQuaternion::getIdentity();
    return btTransform(q, to_bt(pose.position));
}

[[nodiscard]] inline Pose to_pose(const btTransform& t) {
    return Pose{to_glm(t.getOrigin()), to_glm(t.getRotation())};
}

}  // namespace engine::physics
