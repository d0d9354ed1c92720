#include "engine/physics/world_impl.h"

#include <algorithm>

#include "engine/physics/bt_convert.h"
#include "engine/physics/move_neighbourhood.h"

namespace engine::physics {
namespace {

// Manifold points this close still count as touching (m): resting bodies hover around zero.
constexpr float CONTACT_SLOP = 0.005f;

LayerMask layer_of(const btBroadphaseProxy& proxy) {
    return static_cast<LayerMask>(proxy.m_collisionFilterGroup);
}

LayerMask mask_of(const btBroadphaseProxy& proxy) {
    return static_cast<LayerMask>(proxy.m_collisionFilterMask);
}

bool contains(const std::vector<BodyHandle>& list, BodyHandle handle) {
    return std::find(list.begin(), list.end(), handle) != list.end();
}

}  // namespace

bool excepted(const BodyRecord& a, BodyHandle a_handle, const BodyRecord& b, BodyHandle b_handle) {
    return (!a.exceptions.empty() && contains(a.exceptions, b_handle)) ||
           (!b.exceptions.empty() && contains(b.exceptions, a_handle));
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    if (a->getUserIndex() == b->getUserIndex()) return false;
    const bool area_a = kind_of(*a) == BodyKind::area;
    const bool area_b = kind_of(*b) == BodyKind::area;
    if (area_a && area_b) return false;
    if (area_a) return (mask_of(*proxy0) & layer_of(*proxy1)) != 0;
    if (area_b) return (mask_of(*proxy1) & layer_of(*proxy0)) != 0;
    // Characters sweep for themselves; static and kinematic objects never respond.
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    if ((layer_of(*proxy0) & mask_of(*proxy1)) == 0 && (layer_of(*proxy1) & mask_of(*proxy0)) == 0) return false;
    const BodyHandle ha = store_.handle_of_slot(a->getUserIndex());
    const BodyHandle hb = store_.handle_of_slot(b->getUserIndex());
    const BodyRecord* ra = store_.get(ha);
    const BodyRecord* rb = store_.get(hb);
    return ra && rb && !excepted(*ra, ha, *rb, hb);
}

bool HitFilter::accepts(const btCollisionObject& object) const {
    if (kind_of(object) == BodyKind::area && !filter.include_areas) return false;
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy || (layer_of(*proxy) & filter.mask) == 0) return false;
    const BodyHandle handle = store->handle_of_slot(object.getUserIndex());
    if (handle.is_null() || handle == self) return false;
    for (const BodyHandle excluded : filter.exclude) {
        if (excluded == handle) return false;
    }
    if (self.is_null()) return true;
    const BodyRecord* self_record = store->get(self);
    const BodyRecord* other = store->get(handle);
    return self_record && other && !excepted(*self_record, self, *other, handle);
}

PhysicsWorld::Impl::Impl(const WorldSettings& world_settings)
    : settings(world_settings), neighbourhood(std::make_unique<MoveNeighbourhood>()) {
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    // The tree of resting boxes is tidied one step of rotations per tick, not one per hundred
    // leaves: a city rests by the thousand, and the tidying walks the tree cold every tick.
    broadphase->m_fupdates = 0;
    // A box that moves is given room ahead of its motion, half its size: a walker or a vehicle
    // placed by code every tick then leaves its leaf one tick in a dozen rather than one in two,
    // and each leaving re-threads the tree and searches both trees for new pairs. The pairs are
    // only candidates: contacts, areas and queries still test the shapes themselves.
    broadphase->m_prediction = 1.0f;
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    world->setGravity(to_bt(settings.gravity));
    // Only awake objects are re-bounded each step: a city holds a great many resting ones.
    // Whatever moves one by code (placing, teleporting, re-enabling) brings its box up to date.
    world->setForceUpdateAllAabbs(false);
    world->getPairCache()->setOverlapFilterCallback(&pair_filter);
    world->setInternalTickCallback(&Impl::before_tick, this, true);
}

void PhysicsWorld::Impl::before_tick(btDynamicsWorld* world, btScalar step) {
    auto* self = static_cast<Impl*>(world->getWorldUserInfo());
    for (btActionInterface* vehicle : self->vehicles) vehicle->updateAction(world, step);
}

PhysicsWorld::Impl::~Impl() {
    for (BodyRecord& record : store.all()) {
        if (record.alive) detach(record);
    }
}

void PhysicsWorld::Impl::attach(BodyRecord& record) {
    const int group = static_cast<int>(record.layer);
    const int mask = static_cast<int>(record.mask);
    if (record.rigid) {
        world->addRigidBody(record.rigid.get(), group, mask);
        return;
    }
    if (record.merged && !record.merged_parts.empty() && !record.merged->getBroadphaseHandle()) {
        world->addRigidBody(btRigidBody::upcast(record.merged.get()), group, mask);
    }
    for (PartRecord& part : record.parts) {
        if (!part.object || part.disabled || part.object->getBroadphaseHandle()) continue;
        if (btRigidBody* body = btRigidBody::upcast(part.object.get())) {
            world->addRigidBody(body, group, mask);
        } else {
            world->addCollisionObject(part.object.get(), group, mask);
        }
    }
}

void PhysicsWorld::Impl::detach(BodyRecord& record) {
    for_each_object(record, [this](btCollisionObject& object) {
        if (object.getBroadphaseHandle()) world->removeCollisionObject(&object);
    });
}

void PhysicsWorld::Impl::refresh(BodyRecord& record) {
    detach(record);
    attach(record);
}

// Bullet's pair algorithms notice a compound's change by themselves. A removed child leaves the
// compound's box as it was (still around every child, and a tile giving back its shapes one by
// one costs no recomputation); an added one widens it.
void PhysicsWorld::Impl::set_merged_disabled(BodyRecord& record, int part_index, bool disabled) {
    PartRecord& part = record.parts[static_cast<std::size_t>(part_index)];
    btCompoundShape& compound = *record.merged_shape;
    btCollisionObject& object = *record.merged;
    if (disabled) {
        // The last child takes the place of the one removed.
        const int child = part.child;
        compound.removeChildShapeByIndex(child);
        record.merged_parts[static_cast<std::size_t>(child)] = record.merged_parts.back();
        record.merged_parts.pop_back();
        if (child < static_cast<int>(record.merged_parts.size())) {
            record.parts[static_cast<std::size_t>(record.merged_parts[static_cast<std::size_t>(child)])].child = child;
        }
        part.child = -1;
        if (record.merged_parts.empty() && object.getBroadphaseHandle()) world->removeCollisionObject(&object);
        return;
    }
    part.child = compound.getNumChildShapes();
    compound.addChildShape(to_bt(part.local), part.shape);
    record.merged_parts.push_back(part_index);
    if (object.getBroadphaseHandle()) {
        world->updateSingleAabb(&object);
    } else {
        attach(record);
    }
}

namespace {

bool moves_by_code(BodyKind kind) { return kind == BodyKind::kinematic || kind == BodyKind::character; }

}  // namespace

void PhysicsWorld::Impl::place_parts(BodyRecord& record, bool teleport) {
    const btTransform body = to_bt(record.pose);
    const bool wakes = moves_by_code(record.kind);
    int slot = -1;
    const auto place = [&](btCollisionObject& object, const btTransform& placed) {
        object.setWorldTransform(placed);
        if (teleport) object.setInterpolationWorldTransform(placed);
        if (object.getBroadphaseHandle()) world->updateSingleAabb(&object);
        if (wakes) {
            // Forced: Bullet wakes no kinematic object by itself. The step works its velocity out
            // from where it stood before.
            if (object.getActivationState() == ISLAND_SLEEPING) object.activate(true);
            slot = object.getUserIndex();
        }
    };
    for (PartRecord& part : record.parts) {
        if (part.object) place(*part.object, body * to_bt(part.local));
    }
    if (record.merged) place(*record.merged, body);
    if (!wakes || slot < 0) return;
    record.placed = true;
    if (!record.awake) {
        record.awake = true;
        awake_slots.push_back(static_cast<std::uint32_t>(slot));
    }
}

// A body that moves by code, left where it stands through a whole step, has had its velocity
// brought to zero by it: asleep, Bullet leaves it out of its per-step work (its motion, its box)
// until it is placed again, and it still meets what comes to it (a body awake, an area).
void PhysicsWorld::Impl::settle_moved_bodies() {
    std::vector<BodyRecord>& records = store.all();
    size_t kept = 0;
    for (const std::uint32_t slot : awake_slots) {
        if (slot >= records.size()) continue;
        BodyRecord& record = records[slot];
        if (!record.alive || !record.awake || !moves_by_code(record.kind)) continue;
        if (record.placed) {
            record.placed = false;
            awake_slots[kept++] = slot;
            continue;
        }
        record.awake = false;
        for_each_object(record, [](btCollisionObject& object) { object.setActivationState(ISLAND_SLEEPING); });
    }
    awake_slots.resize(kept);
}

Pose PhysicsWorld::Impl::rigid_pose(const BodyRecord& record) const {
    const btTransform& t = record.rigid->getWorldTransform();
    Pose pose = to_pose(t);
    pose.position -= pose.rotation * record.center_of_mass;
    return pose;
}

int PhysicsWorld::Impl::shape_index(const btCollisionObject& object, int child_index) const {
    const int own = object.getUserIndex2();
    if (own >= 0) return own;
    const BodyRecord* record = store.at_slot(object.getUserIndex());
    if (record && record->merged.get() == &object) {
        const bool known = child_index >= 0 && child_index < static_cast<int>(record->merged_parts.size());
        return known ? record->merged_parts[static_cast<std::size_t>(child_index)] : record->merged_parts.front();
    }
    return std::max(child_index, 0);
}

void PhysicsWorld::Impl::gather_contacts() {
    auto& records = store.all();
    for (const std::uint32_t slot : reporting_slots) {
        records[slot].contacts.clear();
        records[slot].inside.clear();
    }
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold& manifold = *dispatcher->getManifoldByIndexInternal(i);
        if (manifold.getNumContacts() > 0) gather_manifold(manifold);
    }
}

// One manifold, by its deepest point: an area holding a body, or a contact of reporting bodies.
void PhysicsWorld::Impl::gather_manifold(const btPersistentManifold& manifold) {
    const btCollisionObject& a = *manifold.getBody0();
    const btCollisionObject& b = *manifold.getBody1();
    const BodyHandle ha = store.handle_of_slot(a.getUserIndex());
    const BodyHandle hb = store.handle_of_slot(b.getUserIndex());
    if (ha.is_null() || hb.is_null()) return;
    int deepest = 0;
    for (int p = 1; p < manifold.getNumContacts(); ++p) {
        if (manifold.getContactPoint(p).getDistance() < manifold.getContactPoint(deepest).getDistance()) deepest = p;
    }
    const btManifoldPoint& point = manifold.getContactPoint(deepest);
    BodyRecord& ra = store.all()[ha.index];
    BodyRecord& rb = store.all()[hb.index];
    if (ra.kind == BodyKind::area || rb.kind == BodyKind::area) {
        BodyRecord& area = ra.kind == BodyKind::area ? ra : rb;
        const BodyHandle inside = ra.kind == BodyKind::area ? hb : ha;
        if (point.getDistance() <= 0.0f && !contains(area.inside, inside)) area.inside.push_back(inside);
        return;
    }
    if (point.getDistance() > CONTACT_SLOP) return;
    Contact contact;
    contact.point = to_glm((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
    contact.impulse = point.getAppliedImpulse();
    const int shape_a = shape_index(a, point.m_index0);
    const int shape_b = shape_index(b, point.m_index1);
    const glm::vec3 b_to_a = to_glm(point.m_normalWorldOnB);
    if (ra.max_contacts > 0) report(ra, Contact{hb, shape_a, shape_b, contact.point, b_to_a, contact.impulse});
    if (rb.max_contacts > 0) report(rb, Contact{ha, shape_b, shape_a, contact.point, -b_to_a, contact.impulse});
}

void PhysicsWorld::Impl::report(BodyRecord& self, const Contact& contact) {
    if (static_cast<int>(self.contacts.size()) >= self.max_contacts) return;
    for (const Contact& known : self.contacts) {
        if (known.other == contact.other) return;
    }
    self.contacts.push_back(contact);
}

}  // namespace engine::physics
