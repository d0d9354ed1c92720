/*
 * Decides which hits Bullet's ray, sweep and contact tests keep. Bullet first asks needsCollision
 * about each candidate pair, where the filter can refuse a body cheaply, then passes the hits
 * found to addSingleResult. The ray and sweep callbacks narrow m_closestHitFraction so that later,
 * farther hits fall away. The overlap and penetration callbacks gather into bounded storage
 * instead, with `count` as the number of filled entries.
 */
#include "engine/physics/query_callbacks.h"

namespace engine::physics {
namespace {

// A hit whose normal is within this cosine of perpendicular to the motion is grazed, not hit.
constexpr float GRAZE_COSINE = 1e-3f;
// Penetrations shallower than this are left alone (m).
constexpr float PENETRATION_SLOP = 1e-4f;

const btCollisionObject& proxy_object(const btBroadphaseProxy* proxy) {
    return *static_cast<const btCollisionObject*>(proxy->m_clientObject);
}

// Compound child 2 arrives as part -1, index 2 and gives 2; triangle 7 of mesh part 0 gives -1, as
// does a missing info.
int child_of(const btCollisionWorld::LocalShapeInfo* info) {
    // Bullet tags compound children with part -1 and the child index; meshes give their triangle.
    return info && info->m_shapePart == -1 ? info->m_triangleIndex : -1;
}

}  // namespace

bool RayCallback::needsCollision(btBroadphaseProxy* proxy) const {
    return filter_.accepts(proxy_object(proxy));
}

btScalar RayCallback::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) {
    // Bullet reports only hits no farther than the closest so far, so overwriting the child keeps
    // it matched to the hit the base class records.
    child = child_of(result.m_localShapeInfo);
    return ClosestRayResultCallback::addSingleResult(result, normal_in_world);
}

bool SweepCallback::needsCollision(btBroadphaseProxy* proxy) const {
    return filter_.accepts(proxy_object(proxy));
}

btScalar SweepCallback::addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normal_in_world) {
    btVector3 normal = normal_in_world ? result.m_hitNormalLocal
                                       : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                             result.m_hitNormalLocal;
    const btScalar length = normal.length();
    // A normal this short has no usable direction. Returning the old fraction leaves the search as
    // if this hit had not occurred.
    if (length < 1e-6f) return m_closestHitFraction;
    normal /= length;
    // For a motion of length 2 the limit is -0.002: a head-on wall gives -2 and stops the shape,
    // while a floor it slides along gives 0 and is passed over.
    if (normal.dot(motion_) >= -GRAZE_COSINE * motion_.length()) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    hit_object = result.m_hitCollisionObject;
    hit_point = result.m_hitPointLocal;
    hit_normal = normal;
    child = child_of(result.m_localShapeInfo);
    return result.m_hitFraction;
}

bool OverlapCallback::needsCollision(btBroadphaseProxy* proxy) const {
    const btCollisionObject& object = proxy_object(proxy);
    return &object != &query_ && filter_.accepts(object);
}

btScalar OverlapCallback::addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                                          const btCollisionObjectWrapper* wrap1, int, int index1) {
    // Bullet also reports nearby points that are still apart, with a positive distance.
    if (point.getDistance() > 0.0f) return 0;
    // Bullet may put the query on either side of the pair.
    const bool query_first = wrap0->getCollisionObject() == &query_;
    const btCollisionObject& other = *(query_first ? wrap1 : wrap0)->getCollisionObject();
    const BodyHandle body = world_.store.handle_of_slot(other.getUserIndex());
    if (body.is_null()) return 0;
    // One body can yield many points; the first one decides which shape is reported.
    for (int i = 0; i < count; ++i) {
        if (out_[static_cast<std::size_t>(i)].body == body) return 0;
    }
    if (count >= static_cast<int>(out_.size())) return 0;
    const int shape = world_.shape_index(other, query_first ? index1 : index0);
    out_[static_cast<std::size_t>(count++)] = OverlapHit{body, shape, world_.store.at_slot(other.getUserIndex())->user_data};
    return 0;
}

bool PenetrationCallback::needsCollision(btBroadphaseProxy* proxy) const {
    const btCollisionObject& object = proxy_object(proxy);
    if (!include_static_ && kind_of(object) == BodyKind::static_body) return false;
    return &object != &query_ && filter_.accepts(object);
}

btScalar PenetrationCallback::addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                                              const btCollisionObjectWrapper*, int, int) {
    // Bullet's distance is negative inside: -0.05 becomes a depth of 0.05.
    const float depth = -point.getDistance();
    if (depth <= PENETRATION_SLOP) return 0;
    // Bullet's normal points from B towards A, so it pushes the query out as A and must be flipped
    // when the query is B.
    const btVector3 normal = wrap0->getCollisionObject() == &query_ ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
    if (count < MAX_POINTS) {
        points[static_cast<std::size_t>(count++)] = Point{normal, depth};
        return 0;
    }
    // With the array full, a deeper point replaces the shallowest, so the deepest MAX_POINTS
    // survive whatever order they arrive in.
    Point* shallowest = &points[0];
    for (Point& p : points) {
        if (p.depth < shallowest->depth) shallowest = &p;
    }
    if (depth > shallowest->depth) *shallowest = Point{normal, depth};
    return 0;
}

}  // namespace engine::physics
