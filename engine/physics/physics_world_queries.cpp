// PhysicsWorld: ray, overlap and sweep queries.
#include <cmath>

#include "engine/physics/bt_convert.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/query_callbacks.h"
#include "engine/physics/shape_factory.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

bool is_finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Finds the closest accepted body along the segment. A non-finite end or two equal ends give no
// hit, since a segment without length has no direction.
std::optional<RayHit> PhysicsWorld::cast_ray(const RayQuery& query) const {
    if (!is_finite(query.from) || !is_finite(query.to) || query.from == query.to) return std::nullopt;
    // The callback stores a reference to the filter, so the filter needs a name and must outlive
    // the test; the same holds in the two queries below.
    const HitFilter filter{&impl_->store, query.filter, {}};
    RayCallback callback(to_bt(query.from), to_bt(query.to), filter);
    impl_->world->rayTest(callback.m_rayFromWorld, callback.m_rayToWorld, callback);
    if (!callback.hasHit()) return std::nullopt;
    const btCollisionObject& object = *callback.m_collisionObject;
    RayHit hit;
    hit.body = impl_->store.handle_of_slot(object.getUserIndex());
    hit.shape = impl_->shape_index(object, callback.child);
    hit.point = to_glm(callback.m_hitPointWorld);
    hit.normal = glm::normalize(to_glm(callback.m_hitNormalWorld));
    hit.fraction = callback.m_closestHitFraction;
    hit.user_data = impl_->store.get(hit.body)->user_data;
    return hit;
}

// Writes at most out.size() hits and returns how many; touching bodies beyond that room are
// dropped without a sign, so a result equal to out.size() may be incomplete.
int PhysicsWorld::overlap(const OverlapQuery& query, std::span<OverlapHit> out) const {
    if (out.empty() || !is_finite(query.pose.position)) return 0;
    QueryShapeHolder shape(query.shape);
    if (!shape.shape()) return 0;
    btCollisionObject probe;
    probe.setCollisionShape(shape.shape());
    probe.setWorldTransform(to_bt(query.pose));
    // Stored bodies carry their slot as user index; -1 keeps the probe from claiming one. It is
    // never added to the world, only tested against it.
    probe.setUserIndex(-1);
    const HitFilter filter{&impl_->store, query.filter, {}};
    OverlapCallback callback(probe, *impl_, filter, out);
    impl_->world->contactTest(&probe, callback);
    return callback.count;
}

std::optional<SweepHit> PhysicsWorld::cast_shape(const SweepQuery& query) const {
    if (!is_finite(query.pose.position) || !is_finite(query.to) || query.pose.position == query.to) {
        return std::nullopt;
    }
    QueryShapeHolder shape(query.shape);
    if (!shape.shape()) return std::nullopt;
    const btTransform from = to_bt(query.pose);
    // The end keeps the starting rotation, so the sweep is a pure translation.
    const btTransform to(from.getRotation(), to_bt(query.to));
    const HitFilter filter{&impl_->store, query.filter, {}};
    SweepCallback callback(to.getOrigin() - from.getOrigin(), filter);
    impl_->world->convexSweepTest(shape.shape(), from, to, callback);
    if (!callback.hit_object) return std::nullopt;
    SweepHit hit;
    hit.body = impl_->store.handle_of_slot(callback.hit_object->getUserIndex());
    hit.shape = impl_->shape_index(*callback.hit_object, callback.child);
    // Share of the way travelled at contact: from x = 0 to x = 10, a fraction of 0.25 leaves the
    // shape's origin at x = 2.5.
    hit.fraction = callback.m_closestHitFraction;
    hit.point = to_glm(callback.hit_point);
    hit.normal = to_glm(callback.hit_normal);
    hit.user_data = impl_->store.get(hit.body)->user_data;
    return hit;
}

}  // namespace engine::physics
