/*
 * Collects once what lies around a moving body, then answers its sweeps, rays and contact tests
 * from that collection instead of searching the world each time. A gather asks the broadphase for
 * objects in a region, splits plain triangle meshes from the rest, and copies the meshes' nearby
 * triangles in world space. Sweeps and rays use the other objects and the copied triangles, while
 * contact tests use the objects and the whole meshes. The lists have fixed sizes, so a gather can
 * fail, and its answers hold only for queries inside the gathered region. The lists keep plain
 * pointers, so the objects must outlive their use here.
 */
#include "engine/physics/move_neighbourhood.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

// Touching counts as overlap. A triangle lying flat in an axis plane has a box with no thickness,
// and strict comparisons could miss it.
bool overlaps(const btVector3& a_lo, const btVector3& a_hi, const btVector3& b_lo, const btVector3& b_hi) {
    return a_lo.x() <= b_hi.x() && a_hi.x() >= b_lo.x() && a_lo.y() <= b_hi.y() && a_hi.y() >= b_lo.y() &&
           a_lo.z() <= b_hi.z() && a_hi.z() >= b_lo.z();
}

// Matches the plain mesh type only. A compound that contains a mesh goes into the object list and
// is queried through Bullet as a whole.
bool is_mesh(const btCollisionObject& object) {
    return object.getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

// Two-sided ray against one triangle; the ray's fraction when it crosses it.
bool ray_triangle(const btVector3& from, const btVector3& direction, const btVector3& a, const btVector3& b,
                  const btVector3& c, float& fraction) {
    // Solves from + f * direction = a + u * ab + v * ac. For a (0,0,0), b (1,0,0), c (0,1,0), a
    // ray from (0.25,0.25,1) along (0,0,-2) has det 2, u 0.25, v 0.25 and f 0.5: it crosses
    // halfway.
    const btVector3 ab = b - a;
    const btVector3 ac = c - a;
    const btVector3 p = direction.cross(ac);
    const btScalar det = ab.dot(p);
    // The sign of det tells which side the ray comes from, so taking its size accepts both. Near
    // zero, the ray runs along the plane or has no length, and the division below would blow up.
    if (btFabs(det) < 1e-12f) return false;
    const btScalar inv = 1.0f / det;
    const btVector3 s = from - a;
    const btScalar u = s.dot(p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const btVector3 q = s.cross(ab);
    const btScalar v = direction.dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    // Written before its range is tested, so callers may read it only when the result is true.
    fraction = ac.dot(q) * inv;
    return fraction >= 0.0f && fraction <= 1.0f;
}

}  // namespace

class NeighbourCollector : public btBroadphaseAabbCallback {
public:
    NeighbourCollector(MoveNeighbourhood& into, const HitFilter& filter) : into_(into), filter_(filter) {}

    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // Filtering comes before the capacity test, so a refused object neither takes a slot nor
        // causes an overflow.
        if (!filter_.accepts(*object)) return true;
        auto& list = is_mesh(*object) ? into_.meshes_ : into_.objects_;
        int& count = is_mesh(*object) ? into_.mesh_count_ : into_.object_count_;
        // The count stays at the limit, so further objects for a full list end here too, even if
        // the broadphase goes on calling after the false.
        if (count == MoveNeighbourhood::MAX_OBJECTS) {
            into_.overflow_ = true;
            return false;
        }
        list[static_cast<std::size_t>(count++)] = object;
        return true;
    }

private:
    MoveNeighbourhood& into_;
    const HitFilter& filter_;
};

class TriangleCollector : public btTriangleCallback {
public:
    TriangleCollector(MoveNeighbourhood& into, btCollisionObject& mesh) : into_(into), mesh_(mesh) {}

    void processTriangle(btVector3* corners, int, int index) override {
        // This callback has no way to stop Bullet's walk, so after an overflow the remaining
        // triangles are simply ignored.
        if (into_.overflow_) return;
        if (into_.triangle_count_ == MoveNeighbourhood::MAX_TRIANGLES) {
            into_.overflow_ = true;
            return;
        }
        // Corners arrive in the mesh's own space. Storing them in world space spares each query a
        // transform, but the copies do not follow a mesh that moves after the gather.
        const btTransform& t = mesh_.getWorldTransform();
        MoveNeighbourhood::Triangle& tri = into_.triangles_[static_cast<std::size_t>(into_.triangle_count_)];
        tri.a = t * corners[0];
        tri.b = t * corners[1];
        tri.c = t * corners[2];
        const btVector3 normal = (tri.b - tri.a).cross(tri.c - tri.a);
        // The cross product is twice the area, so legs of 1 cm give a squared length of 1e-8 and
        // stay, while legs of 0.1 mm give 1e-16 and go. The count has not risen yet, so the next
        // triangle reuses the slot.
        if (normal.length2() < 1e-12f) return;   // degenerate: nothing to hit
        tri.normal = normal.normalized();
        tri.lo = tri.a;
        tri.hi = tri.a;
        tri.lo.setMin(tri.b);
        tri.lo.setMin(tri.c);
        tri.hi.setMax(tri.b);
        tri.hi.setMax(tri.c);
        tri.object = &mesh_;
        tri.index = index;
        // Kept because the sweep builds a fresh triangle shape, which would otherwise have
        // Bullet's default margin.
        tri.margin = mesh_.getCollisionShape()->getMargin();
        ++into_.triangle_count_;
    }

private:
    MoveNeighbourhood& into_;
    btCollisionObject& mesh_;
};

bool MoveNeighbourhood::gather(btCollisionWorld& world, const HitFilter& filter, const btVector3& lo, const btVector3& hi) {
    region_lo_ = lo;
    region_hi_ = hi;
    // Everything from the previous gather is dropped first. After a false result covers() refuses
    // every box until a later gather succeeds, so a partial collection is not taken for a full
    // one.
    object_count_ = mesh_count_ = triangle_count_ = 0;
    overflow_ = false;
    NeighbourCollector collector(*this, filter);
    world.getBroadphase()->aabbTest(lo, hi, collector);
    for (int i = 0; i < mesh_count_ && !overflow_; ++i) {
        if (!gather_triangles(*meshes_[static_cast<std::size_t>(i)])) overflow_ = true;
    }
    return !overflow_;
}

bool MoveNeighbourhood::gather_triangles(btCollisionObject& mesh) {
    btVector3 local_lo;
    btVector3 local_hi;
    // The result is the box around the turned region, so it can only grow: a 2 by 2 m region seen
    // by a mesh yawed 45 degrees becomes about 2.83 by 2.83 m. Extra triangles may be gathered,
    // but none inside the region are lost.
    btTransformAabb(region_lo_, region_hi_, 0.0f, mesh.getWorldTransform().inverse(), local_lo, local_hi);
    TriangleCollector collector(*this, mesh);
    static_cast<const btConcaveShape*>(mesh.getCollisionShape())->processAllTriangles(&collector, local_lo, local_hi);
    return !overflow_;
}

// The box must lie wholly inside the region, since whatever is outside it was not gathered. For a
// sweep that means the bounds of the whole path, not just its start.
bool MoveNeighbourhood::covers(const btVector3& lo, const btVector3& hi) const {
    return !overflow_ && lo.x() >= region_lo_.x() && lo.y() >= region_lo_.y() && lo.z() >= region_lo_.z() &&
           hi.x() <= region_hi_.x() && hi.y() <= region_hi_.y() && hi.z() <= region_hi_.z();
}

void MoveNeighbourhood::sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                              SweepCallback& callback) const {
    btVector3 lo, hi, end_lo, end_hi;
    shape.getAabb(from, lo, hi);
    shape.getAabb(to, end_lo, end_hi);
    // One box around both ends of the motion, used to pass over objects and triangles before the
    // costly casts.
    lo.setMin(end_lo);
    hi.setMax(end_hi);
    for (int i = 0; i < object_count_; ++i) {
        btCollisionObject* object = objects_[static_cast<std::size_t>(i)];
        const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
        // An object taken out of the world since the gather has no broadphase proxy and is passed
        // over.
        if (!proxy || !overlaps(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
        btCollisionWorld::objectQuerySingle(&shape, from, to, object, object->getCollisionShape(),
                                            object->getWorldTransform(), callback, 0.0f);
    }
    for (int i = 0; i < triangle_count_; ++i) {
        const Triangle& tri = triangles_[static_cast<std::size_t>(i)];
        if (overlaps(lo, hi, tri.lo, tri.hi)) sweep_triangle(tri, shape, from, to, callback);
    }
}

void MoveNeighbourhood::sweep_triangle(const Triangle& tri, const btConvexShape& shape, const btTransform& from,
                                       const btTransform& to, SweepCallback& callback) const {
    // A shape wholly on one side of the triangle's plane and not moving toward it cannot reach it.
    const btVector3 motion = to.getOrigin() - from.getOrigin();
    const btScalar approach = motion.dot(tri.normal);
    // Support points are asked for in the shape's own space, so the world normal is turned back by
    // the inverse rotation, which for a rotation matrix is its transpose.
    const btVector3 towards = from.getBasis().transpose() * tri.normal;
    const btScalar plane = tri.normal.dot(tri.a);
    const btScalar lowest = tri.normal.dot(from * shape.localGetSupportingVertex(-towards)) - plane;
    const btScalar highest = tri.normal.dot(from * shape.localGetSupportingVertex(towards)) - plane;
    // Both distances are signed and measured along the normal. A sphere of radius 0.3 centred 1 m
    // above the plane has lowest 0.7 and highest 1.3: moving up or sideways it is skipped, moving
    // down it is cast. A shape straddling the plane has lowest below 0 and highest above 0, so it
    // is always cast.
    if ((lowest >= 0.0f && approach >= 0.0f) || (highest <= 0.0f && approach <= 0.0f)) return;

    btTriangleShape triangle(tri.a, tri.b, tri.c);
    triangle.setMargin(tri.margin);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btContinuousConvexCollision caster(&shape, &triangle, &simplex, &penetration);
    btConvexCast::CastResult result;
    result.m_fraction = callback.m_closestHitFraction;
    // The triangle is already in world space and stands still during the cast.
    const btTransform identity = btTransform::getIdentity();
    if (!caster.calcTimeOfImpact(from, to, identity, identity, result)) return;
    // A normal near zero gives no direction to normalise, and a hit no nearer than the best so far
    // must not replace it.
    if (result.m_normal.length2() <= 1e-4f || result.m_fraction >= callback.m_closestHitFraction) return;
    // Lets the callback tell which triangle was hit. It lives on the stack, so its pointer is good
    // only during the call below.
    btCollisionWorld::LocalShapeInfo info{0, tri.index};
    btCollisionWorld::LocalConvexResult hit(tri.object, &info, result.m_normal.normalized(), result.m_hitPoint,
                                            result.m_fraction);
    callback.addSingleResult(hit, true);
}

void MoveNeighbourhood::ray(const btVector3& from, const btVector3& to, RayCallback& callback) const {
    btVector3 lo = from;
    btVector3 hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btTransform from_t(btQuaternion::getIdentity(), from);
    const btTransform to_t(btQuaternion::getIdentity(), to);
    for (int i = 0; i < object_count_; ++i) {
        btCollisionObject* object = objects_[static_cast<std::size_t>(i)];
        const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
        if (!proxy || !overlaps(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
        btCollisionWorld::rayTestSingle(from_t, to_t, object, object->getCollisionShape(), object->getWorldTransform(),
                                        callback);
    }
    const btVector3 direction = to - from;
    for (int i = 0; i < triangle_count_; ++i) {
        const Triangle& tri = triangles_[static_cast<std::size_t>(i)];
        float fraction = 1.0f;
        if (!overlaps(lo, hi, tri.lo, tri.hi) || !ray_triangle(from, direction, tri.a, tri.b, tri.c, fraction)) continue;
        // Of two triangles at the same distance, as on a shared edge, the first one found stays.
        if (fraction >= callback.m_closestHitFraction) continue;
        btCollisionWorld::LocalShapeInfo info{0, tri.index};
        // Triangles are hit from both sides, so the normal is turned against the ray: a ray going
        // down onto a triangle whose normal is (0,-1,0) reports (0,1,0).
        const btVector3 facing = tri.normal.dot(direction) > 0.0f ? -tri.normal : tri.normal;
        btCollisionWorld::LocalRayResult hit(tri.object, &info, facing, fraction);
        callback.addSingleResult(hit, true);
    }
}

namespace {

// The children of a compound whose boxes meet a volume, up to MAX_CHILDREN.
class ChildPicker : public btDbvt::ICollide {
public:
    static constexpr int MAX_CHILDREN = 32;

    void Process(const btDbvtNode* leaf) override {
        // The tree walk cannot be stopped from here. The flag tells the caller that the list is
        // incomplete and must not be used alone.
        if (count == MAX_CHILDREN) {
            overflow = true;
            return;
        }
        children[static_cast<std::size_t>(count++)] = leaf->dataAsInt;
    }

    std::array<int, MAX_CHILDREN> children{};
    int count = 0;
    bool overflow = false;
};

}  // namespace

void MoveNeighbourhood::contacts(btCollisionWorld& world, btCollisionObject& self, bool include_static,
                                 PenetrationCallback& callback) const {
    for (int i = 0; i < object_count_; ++i) {
        btCollisionObject* object = objects_[static_cast<std::size_t>(i)];
        // Lets a caller leave out static bodies, both here and among the meshes below, and test
        // only what can move.
        if (!include_static && kind_of(*object) == BodyKind::static_body) continue;
        if (object->getCollisionShape()->isCompound()) {
            compound_contacts(world, self, *object, callback);
        } else {
            world.contactPairTest(&self, object, callback);
        }
    }
    for (int i = 0; i < mesh_count_; ++i) {
        btCollisionObject* mesh = meshes_[static_cast<std::size_t>(i)];
        if (include_static || kind_of(*mesh) != BodyKind::static_body) world.contactPairTest(&self, mesh, callback);
    }
}


// Each child near `self` is tested as an object of its own: a pair test against the whole
// compound would first make room for every one of its children.
void MoveNeighbourhood::compound_contacts(btCollisionWorld& world, btCollisionObject& self, btCollisionObject& object,
                                          PenetrationCallback& callback) const {
    const auto& compound = static_cast<const btCompoundShape&>(*object.getCollisionShape());
    const btDbvt* tree = compound.getDynamicAabbTree();
    const btTransform& placed = object.getWorldTransform();
    ChildPicker picker;
    if (tree) {
        btVector3 lo, hi;
        // The tree's boxes are in the compound's space, so the body's box is worked out there too.
        self.getCollisionShape()->getAabb(placed.inverseTimes(self.getWorldTransform()), lo, hi);
        tree->collideTV(tree->m_root, btDbvtVolume::FromMM(lo, hi), picker);
    }
    // Without a tree, or with more than 32 children near, the whole compound is tested, so that no
    // child is left out.
    if (!tree || picker.overflow) {
        world.contactPairTest(&self, &object, callback);
        return;
    }
    btCollisionObject probe;
    probe.setUserIndex(object.getUserIndex());
    probe.setUserIndex2(object.getUserIndex2());
    probe.setUserIndex3(object.getUserIndex3());
    for (int i = 0; i < picker.count; ++i) {
        const int child = picker.children[static_cast<std::size_t>(i)];
        probe.setCollisionShape(const_cast<btCollisionShape*>(compound.getChildShape(child)));
        // A child's placement is relative to the compound: with no rotation, a compound at
        // (10,0,0) and a child at (1,0,0) put the probe at (11,0,0).
        probe.setWorldTransform(placed * compound.getChildTransform(child));
        world.contactPairTest(&self, &probe, callback);
    }
}

}  // namespace engine::physics
