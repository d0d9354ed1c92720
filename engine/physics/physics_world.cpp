/*
 * Keeps a table of body records reached through handles and mirrors their changes into a Bullet
 * world. Public methods first resolve the handle through the store, and a stale one ends the call
 * quietly or yields a neutral value. Rigid bodies keep their live pose in Bullet, while the others
 * keep it in the record and have their parts placed from it. Changes of layer, mask or exceptions
 * edit the record first and then refresh the body. A step runs the simulation, then gathers
 * contacts, then settles the bodies that moved.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/body_builder.h"
#include "engine/physics/bt_convert.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

constexpr std::string_view WHO = "PhysicsWorld";

bool is_finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// The slot is allocated before the body is built because build_body needs its index. If the build
// fails, the slot is released again and the caller gets a null handle, with nothing attached to
// the world.
BodyHandle PhysicsWorld::Impl::create(const BodySettings& body_settings, BodyOwner owner) {
    const BodyHandle handle = store.allocate();
    BodyRecord& record = *store.get(handle);
    record.kind = body_settings.kind;
    record.owner = owner;
    record.layer = body_settings.layer;
    record.mask = body_settings.mask;
    record.user_data = body_settings.user_data;
    // A negative count becomes 0, which keeps the reserve below from seeing a huge unsigned size.
    record.max_contacts = std::max(0, body_settings.max_contacts_reported);
    record.surface_velocity = is_finite(body_settings.surface_velocity) ? body_settings.surface_velocity : glm::vec3(0.0f);
    if (!build_body(record, body_settings, static_cast<int>(handle.index), settings)) {
        store.release(handle);
        return {};
    }
    record.contacts.reserve(static_cast<std::size_t>(record.max_contacts));
    // Passes true even for a kinematic body, whereas set_pose passes false for one: the first
    // placement is not a motion to spread over a step.
    if (record.kind != BodyKind::rigid) place_parts(record, true);
    attach(record);
    // An area is listed even with a contact limit of 0, since its contents are also collected
    // after each step.
    if (record.max_contacts > 0 || record.kind == BodyKind::area) reporting_slots.push_back(handle.index);
    return handle;
}

// Everything that refers to the slot is undone before its release, because the store reuses slots:
// a leftover index in reporting_slots or awake_slots would then point at another body.
void PhysicsWorld::Impl::destroy(BodyHandle handle) {
    BodyRecord* record = store.get(handle);
    if (!record) return;
    detach(*record);
    // Exceptions are stored on both sides, so this body's own list is enough to find every partner
    // that still names it.
    for (const BodyHandle other : record->exceptions) {
        if (BodyRecord* partner = store.get(other)) std::erase(partner->exceptions, handle);
    }
    std::erase(reporting_slots, handle.index);
    if (record->awake) std::erase(awake_slots, handle.index);
    store.release(handle);
}

PhysicsWorld::PhysicsWorld(const WorldSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}

// Defaulted here, where Impl is a complete type, as unique_ptr needs that to delete it.
PhysicsWorld::~PhysicsWorld() = default;

BodyHandle PhysicsWorld::create_body(const BodySettings& settings) {
    if (settings.kind == BodyKind::character) {
        log::warning(WHO, "un corps de personnage se crée par CharacterBody");
        return {};
    }
    return impl_->create(settings, BodyOwner::world);
}

void PhysicsWorld::remove_body(BodyHandle body) {
    const BodyRecord* record = impl_->store.get(body);
    if (!record) return;
    if (record->owner != BodyOwner::world) {
        log::warning(WHO, "ce corps appartient à un personnage ou un véhicule, non retiré");
        return;
    }
    impl_->destroy(body);
}

bool PhysicsWorld::is_valid(BodyHandle body) const { return impl_->store.get(body) != nullptr; }

int PhysicsWorld::body_count() const { return impl_->store.live_count(); }

void PhysicsWorld::step(float dt) {
    // Written as a negation so that NaN is refused along with infinity, zero and negative values;
    // a refused call leaves the step count and the last timing unchanged.
    if (!(std::isfinite(dt) && dt > 0.0f)) return;
    // One fixed step of exactly dt: the game's tick drives the clock, Bullet does no interpolation.
    const auto start = std::chrono::steady_clock::now();
    impl_->world->stepSimulation(dt, 0);
    impl_->gather_contacts();
    impl_->settle_moved_bodies();
    ++steps_;
    last_step_usec_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

int PhysicsWorld::active_body_count() const {
    int active = 0;
    const btAlignedObjectArray<btRigidBody*>& moving = impl_->world->getNonStaticRigidBodies();
    for (int i = 0; i < moving.size(); ++i) {
        if (moving[i]->isActive()) ++active;
    }
    return active;
}

int PhysicsWorld::collision_pair_count() const { return impl_->dispatcher->getNumManifolds(); }

glm::vec3 PhysicsWorld::gravity() const { return to_glm(impl_->world->getGravity()); }

void PhysicsWorld::set_gravity(glm::vec3 gravity) {
    if (!is_finite(gravity)) return;
    // Kept in the settings as well, because create hands them to build_body for later bodies.
    impl_->settings.gravity = gravity;
    impl_->world->setGravity(to_bt(gravity));
    // Bullet's world setter passes the new gravity only to active bodies it holds, so each live
    // rigid body is set directly, including sleeping ones. This does not wake them.
    for (BodyRecord& record : impl_->store.all()) {
        if (record.alive && record.rigid) record.rigid->setGravity(to_bt(gravity));
    }
}

BodyKind PhysicsWorld::kind(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    // A stale handle also reads as static_body; is_valid tells the two apart.
    return record ? record->kind : BodyKind::static_body;
}

Pose PhysicsWorld::pose(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    if (!record) return {};
    return record->rigid ? impl_->rigid_pose(*record) : record->pose;
}

void PhysicsWorld::set_pose(BodyHandle body, const Pose& pose) {
    BodyRecord* record = impl_->store.get(body);
    if (!record || !is_finite(pose.position)) return;
    if (!record->rigid) {
        record->pose = pose;
        impl_->place_parts(*record, record->kind != BodyKind::kinematic);
        return;
    }
    btRigidBody& rigid = *record->rigid;
    // Bullet places a rigid body by its centre of mass, so the offset is turned by the pose and
    // added to the origin. With the origin at (2, 1, 0), a centre at (0, 0.5, 0) and no rotation,
    // the Bullet transform sits at (2, 1.5, 0).
    const btTransform placed =
        to_bt(pose) * btTransform(btQuaternion::getIdentity(), to_bt(record->center_of_mass));
    rigid.setWorldTransform(placed);
    // The interpolation transform follows too, otherwise Bullet would still hold the old place
    // there after the jump.
    rigid.setInterpolationWorldTransform(placed);
    // A body that is not in the world has no broadphase proxy to update.
    if (rigid.getBroadphaseHandle()) impl_->world->updateSingleAabb(&rigid);
    // Moving a frozen body must not wake it, so it keeps standing still at its new place.
    if (!record->frozen) rigid.activate(true);
}

LayerMask PhysicsWorld::layer(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    return record ? record->layer : NO_LAYERS;
}

LayerMask PhysicsWorld::mask(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    return record ? record->mask : NO_LAYERS;
}

void PhysicsWorld::set_layer(BodyHandle body, LayerMask layer) {
    BodyRecord* record = impl_->store.get(body);
    if (!record || record->layer == layer) return;
    record->layer = layer;
    impl_->refresh(*record);
}

void PhysicsWorld::set_mask(BodyHandle body, LayerMask mask) {
    BodyRecord* record = impl_->store.get(body);
    if (!record || record->mask == mask) return;
    record->mask = mask;
    impl_->refresh(*record);
}

std::uint64_t PhysicsWorld::user_data(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    return record ? record->user_data : 0;
}

void PhysicsWorld::set_user_data(BodyHandle body, std::uint64_t user_data) {
    if (BodyRecord* record = impl_->store.get(body)) record->user_data = user_data;
}

void PhysicsWorld::set_friction(BodyHandle body, float friction) {
    BodyRecord* record = impl_->store.get(body);
    if (!record || !std::isfinite(friction)) return;
    // One body may be made of several Bullet objects, and each carries its own friction.
    for_each_object(*record, [friction](btCollisionObject& object) { object.setFriction(friction); });
}

void PhysicsWorld::add_collision_exception(BodyHandle a, BodyHandle b) {
    BodyRecord* ra = impl_->store.get(a);
    BodyRecord* rb = impl_->store.get(b);
    // Refuses a body paired with itself and a pair already listed. Looking at one side suffices
    // because both lists are always written together.
    if (!ra || !rb || a == b || std::find(ra->exceptions.begin(), ra->exceptions.end(), b) != ra->exceptions.end()) {
        return;
    }
    ra->exceptions.push_back(b);
    rb->exceptions.push_back(a);
    impl_->refresh(*ra);
}

void PhysicsWorld::remove_collision_exception(BodyHandle a, BodyHandle b) {
    BodyRecord* ra = impl_->store.get(a);
    BodyRecord* rb = impl_->store.get(b);
    // An erase count of 0 means there was no such exception, so neither the other list nor the
    // world is touched.
    if (!ra || !rb || std::erase(ra->exceptions, b) == 0) return;
    std::erase(rb->exceptions, a);
    impl_->refresh(*ra);
}

int PhysicsWorld::shape_count(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    return record ? static_cast<int>(record->parts.size()) : 0;
}

int PhysicsWorld::find_shape(BodyHandle body, std::string_view name) const {
    const BodyRecord* record = impl_->store.get(body);
    // Unnamed parts have an empty name, so an empty search would otherwise match the first of
    // them. When names repeat, the lowest index wins.
    if (!record || name.empty()) return -1;
    for (std::size_t i = 0; i < record->parts.size(); ++i) {
        if (record->parts[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

void PhysicsWorld::set_shape_disabled(BodyHandle body, int shape, bool disabled) {
    BodyRecord* record = impl_->store.get(body);
    if (!record || shape < 0 || shape >= static_cast<int>(record->parts.size())) return;
    PartRecord& part = record->parts[static_cast<std::size_t>(shape)];
    // A part can be switched alone only if it has its own collision object or is merged into a
    // shared one. A part with neither belongs to a rigid body and is refused.
    if (!part.object && !part.merged) {
        log::warning(WHO, "les formes d'un corps rigide ne se désactivent pas une à une");
        return;
    }
    if (part.disabled == disabled) return;
    part.disabled = disabled;
    // A merged part has no object of its own to take out of the world, so both directions go
    // through set_merged_disabled. A separate part is removed by itself, and comes back through
    // attach, which takes the whole record.
    if (part.merged) {
        impl_->set_merged_disabled(*record, shape, disabled);
    } else if (disabled) {
        impl_->world->removeCollisionObject(part.object.get());
    } else {
        impl_->attach(*record);
    }
}

bool PhysicsWorld::is_shape_disabled(BodyHandle body, int shape) const {
    const BodyRecord* record = impl_->store.get(body);
    if (!record || shape < 0 || shape >= static_cast<int>(record->parts.size())) return false;
    return record->parts[static_cast<std::size_t>(shape)].disabled;
}

}  // namespace engine::physics
