// PhysicsWorld: rigid body motion, sleep, freeze, contacts and areas.
#include <cmath>

#include "engine/physics/body_builder.h"
#include "engine/physics/bt_convert.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

// Setters test their input with this because one NaN given to the solver would spread to whatever
// the body touches.
bool is_finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Frozen bodies count as static: no velocity, no forces.
btRigidBody* rigid_of(BodyStore& store, BodyHandle body) {
    BodyRecord* record = store.get(body);
    return record && record->rigid && !record->frozen ? record->rigid.get() : nullptr;
}

}  // namespace

glm::vec3 PhysicsWorld::linear_velocity(BodyHandle body) const {
    const btRigidBody* rigid = rigid_of(impl_->store, body);
    return rigid ? to_glm(rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::angular_velocity(BodyHandle body) const {
    const btRigidBody* rigid = rigid_of(impl_->store, body);
    return rigid ? to_glm(rigid->getAngularVelocity()) : glm::vec3(0.0f);
}

// Does nothing for a frozen or non-rigid body, or for a non-finite velocity.
void PhysicsWorld::set_linear_velocity(BodyHandle body, glm::vec3 velocity) {
    btRigidBody* rigid = rigid_of(impl_->store, body);
    if (!rigid || !is_finite(velocity)) return;
    rigid->setLinearVelocity(to_bt(velocity));
    // Bullet does not move a sleeping body, so a new motion must wake it. Zero wakes nothing:
    // stopping a sleeping body lets it sleep on.
    if (velocity != glm::vec3(0.0f)) rigid->activate(true);
}

void PhysicsWorld::set_angular_velocity(BodyHandle body, glm::vec3 velocity) {
    btRigidBody* rigid = rigid_of(impl_->store, body);
    if (!rigid || !is_finite(velocity)) return;
    rigid->setAngularVelocity(to_bt(velocity));
    if (velocity != glm::vec3(0.0f)) rigid->activate(true);
}

// Bullet accumulates forces and clears them after stepping the world, so a lasting push has to be
// applied again for each step. An impulse instead changes the velocity at once: 10 on a mass of 2
// adds 5.
void PhysicsWorld::apply_central_force(BodyHandle body, glm::vec3 force) {
    btRigidBody* rigid = rigid_of(impl_->store, body);
    if (!rigid || !is_finite(force)) return;
    rigid->applyCentralForce(to_bt(force));
    rigid->activate(true);
}

void PhysicsWorld::apply_central_impulse(BodyHandle body, glm::vec3 impulse) {
    btRigidBody* rigid = rigid_of(impl_->store, body);
    if (!rigid || !is_finite(impulse)) return;
    rigid->applyCentralImpulse(to_bt(impulse));
    rigid->activate(true);
}

void PhysicsWorld::apply_impulse(BodyHandle body, glm::vec3 impulse, glm::vec3 world_point) {
    btRigidBody* rigid = rigid_of(impl_->store, body);
    if (!rigid || !is_finite(impulse) || !is_finite(world_point)) return;
    // Bullet wants the lever arm from the centre of mass, in world axes, not the point itself. An
    // arm of zero gives no spin.
    rigid->applyImpulse(to_bt(impulse), to_bt(world_point) - rigid->getCenterOfMassPosition());
    rigid->activate(true);
}

// Velocity of the body's matter at a world point: linear velocity plus spin crossed with the arm
// from the centre of mass. Spinning at (0, 2, 0), a point 3 along +x adds (0, 0, -6).
glm::vec3 PhysicsWorld::velocity_at(BodyHandle body, glm::vec3 world_point) const {
    BodyRecord* record = impl_->store.get(body);
    if (!record || !is_finite(world_point)) return glm::vec3(0.0f);
    // A static body answers with its set surface velocity, the same at every point, though it does
    // not move itself.
    if (record->kind == BodyKind::static_body) return record->surface_velocity;
    const btRigidBody* moving = btRigidBody::upcast(body_object(*record));
    if (!moving || record->frozen) return glm::vec3(0.0f);
    return to_glm(moving->getVelocityInLocalPoint(to_bt(world_point) - moving->getCenterOfMassPosition()));
}

void PhysicsWorld::set_surface_velocity(BodyHandle body, glm::vec3 velocity) {
    BodyRecord* record = impl_->store.get(body);
    // A refused value leaves the earlier surface velocity in place.
    if (record && record->kind == BodyKind::static_body && is_finite(velocity)) record->surface_velocity = velocity;
}

float PhysicsWorld::mass(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    // Tests the record directly instead of using rigid_of, so a frozen body still gets an answer
    // here.
    return record && record->rigid ? record->mass : 0.0f;
}

glm::vec3 PhysicsWorld::center_of_mass(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    if (!record) return glm::vec3(0.0f);
    // For a rigid body the centre of mass can differ from the pose position, which stands in for
    // the other kinds.
    if (record->rigid) return to_glm(record->rigid->getCenterOfMassPosition());
    return record->pose.position;
}

void PhysicsWorld::set_damping(BodyHandle body, float linear, float angular) {
    BodyRecord* record = impl_->store.get(body);
    if (!record || !record->rigid || !std::isfinite(linear) || !std::isfinite(angular)) return;
    // Also reaches frozen bodies. Bullet clamps both values to 0..1, so 1.5 acts as 1.
    record->rigid->setDamping(linear, angular);
}

bool PhysicsWorld::is_sleeping(BodyHandle body) const {
    const btRigidBody* rigid = rigid_of(impl_->store, body);
    // A body that merely wants to sleep still counts as awake, and a frozen one is never reported
    // as sleeping.
    return rigid && rigid->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::set_sleeping(BodyHandle body, bool sleeping) {
    btRigidBody* rigid = rigid_of(impl_->store, body);
    if (!rigid) return;
    if (sleeping) {
        // Ignored by a body made with can_sleep false.
        rigid->setActivationState(ISLAND_SLEEPING);
    } else {
        rigid->activate(true);
    }
}

bool PhysicsWorld::is_frozen(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    return record && record->frozen;
}

void PhysicsWorld::set_frozen(BodyHandle body, bool frozen) {
    BodyRecord* record = impl_->store.get(body);
    // Returning when the state is unchanged spares the body a needless removal and insertion.
    if (!record || !record->rigid || record->frozen == frozen) return;
    // The flag comes before apply_rigid_mass, which is given only the record, and both change
    // while the body is detached: Bullet sorts bodies into static and dynamic when they are added.
    impl_->detach(*record);
    record->frozen = frozen;
    apply_rigid_mass(*record);
    impl_->attach(*record);
}

void PhysicsWorld::set_max_contacts_reported(BodyHandle body, int count) {
    BodyRecord* record = impl_->store.get(body);
    if (!record) return;
    count = std::max(0, count);
    // Reporting slots hold areas plus bodies with a positive limit. Comparing before and after
    // keeps each slot listed once: 0 to 4 adds it, 4 to 8 changes nothing, 8 to 0 removes it. An
    // area stays listed at any count.
    const bool listed = record->max_contacts > 0 || record->kind == BodyKind::area;
    record->max_contacts = count;
    // Earlier contacts are dropped at once, and the reserve may move the storage, so spans
    // obtained from contacts() must not be kept across this call.
    record->contacts.clear();
    record->contacts.reserve(static_cast<std::size_t>(count));
    const bool listed_now = count > 0 || record->kind == BodyKind::area;
    if (listed_now && !listed) impl_->reporting_slots.push_back(body.index);
    if (!listed_now && listed) std::erase(impl_->reporting_slots, body.index);
}

// A view into the record, not a copy: it lasts only as long as the record and its list stay
// unchanged. An unknown body gives an empty span.
std::span<const Contact> PhysicsWorld::contacts(BodyHandle body) const {
    const BodyRecord* record = impl_->store.get(body);
    return record ? std::span<const Contact>(record->contacts) : std::span<const Contact>();
}

std::span<const BodyHandle> PhysicsWorld::bodies_in_area(BodyHandle area) const {
    const BodyRecord* record = impl_->store.get(area);
    return record ? std::span<const BodyHandle>(record->inside) : std::span<const BodyHandle>();
}

}  // namespace engine::physics
