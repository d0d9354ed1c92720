/*
 * Turns body settings into Bullet shapes and objects held by a BodyRecord. Rigid bodies become one
 * btRigidBody whose shapes are shifted around the centre of mass; the other kinds get an object
 * per shape, except that several convex shapes of a static or kinematic body share a compound.
 * Each object is tagged with its slot, so a query hit can be traced back to the record. The record
 * owns what is built, and adding the objects to a world is left to the caller.
 */
#include "engine/physics/body_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/bt_convert.h"
#include "engine/physics/shape_factory.h"

namespace engine::physics {
namespace {

constexpr std::string_view WHO = "PhysicsWorld";

// An exact comparison: a nearly identity pose is not simplified and just costs a compound in
// rigid_shape.
bool is_identity(const Pose& pose) {
    return pose.position == glm::vec3(0.0f) && pose.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// A query hit yields a Bullet object, and the slot stored here is what BodyStore::handle_of_slot
// turns back into a handle.
void tag(btCollisionObject& object, int slot, int shape, BodyKind kind) {
    object.setUserIndex(slot);
    object.setUserIndex2(shape);
    object.setUserIndex3(static_cast<int>(kind));
}

std::unique_ptr<btCollisionObject> make_part_object(BodyKind kind, btCollisionShape* shape,
                                                    const BodySettings& settings) {
    std::unique_ptr<btCollisionObject> object;
    if (kind == BodyKind::area) {
        object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape);
        // An area still produces overlaps, but the solver applies no push for them.
        object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
        // Mass 0 makes the body immovable to the solver; kinds moved by placing then get the
        // kinematic flag as well.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
        auto body = std::make_unique<btRigidBody>(info);
        if (kind != BodyKind::static_body) {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        }
        object = std::move(body);
    }
    // Areas must stay awake for their pairs to be kept. Moved kinds sleep while they stand still
    // and wake when placed (PhysicsWorld::Impl::place_parts).
    if (kind == BodyKind::area) object->forceActivationState(DISABLE_DEACTIVATION);
    object->setFriction(settings.friction);
    object->setRestitution(settings.restitution);
    return object;
}

// Several convex shapes of a static or kinematic body go into one compound. Meshes keep their
// own objects (character moves walk their triangles), and so do the shapes of areas.
bool merges_convex_parts(const BodyRecord& record, const BodySettings& settings) {
    if (record.kind != BodyKind::static_body && record.kind != BodyKind::kinematic) return false;
    const auto convex = std::count_if(settings.shapes.begin(), settings.shapes.end(),
                                      [](const ShapePart& part) { return part.shape.kind != ShapeKind::triangle_mesh; });
    // One convex shape gains nothing from a compound and keeps its own object.
    return convex >= 2;
}

// Adds one part per shape in settings order, so a shape index also indexes record.parts. When a
// shape cannot be built it returns false and leaves the parts made so far in the record.
bool build_parts(BodyRecord& record, const BodySettings& settings, int slot) {
    const bool merge = merges_convex_parts(record, settings);
    record.parts.reserve(settings.shapes.size());
    for (std::size_t i = 0; i < settings.shapes.size(); ++i) {
        const ShapePart& part = settings.shapes[i];
        btCollisionShape* shape = build_shape(part.shape, record, WHO);
        if (!shape) return false;
        PartRecord built;
        built.shape = shape;
        built.name = part.name;
        built.local = part.local;
        built.disabled = part.disabled;
        // Two boxes and a mesh give three parts: the boxes become children of one compound, while
        // the mesh gets its own object tagged with its shape index.
        built.merged = merge && part.shape.kind != ShapeKind::triangle_mesh;
        if (!built.merged) {
            built.object = make_part_object(record.kind, shape, settings);
            tag(*built.object, slot, static_cast<int>(i), record.kind);
        }
        record.parts.push_back(std::move(built));
    }
    // The compound is assembled from record.parts, so this must follow the loop, and its object
    // needs the finished shape.
    if (merge) {
        build_merged_shape(record);
        record.merged = make_part_object(record.kind, record.merged_shape.get(), settings);
        tag(*record.merged, slot, -1, record.kind);
    }
    return true;
}

// A rigid body's Bullet origin is its centre of mass, so its shapes are placed relative to it.
btCollisionShape* rigid_shape(BodyRecord& record, const BodySettings& settings) {
    // A lone shape at the origin can serve as the body's shape directly. Any offset, including one
    // caused by a moved centre of mass, needs a compound to hold it.
    const bool single = settings.shapes.size() == 1 && is_identity(settings.shapes[0].local) &&
                        record.center_of_mass == glm::vec3(0.0f);
    std::vector<btCollisionShape*> built;
    for (const ShapePart& part : settings.shapes) {
        if (part.shape.kind == ShapeKind::triangle_mesh) {
            log::warning(WHO, "un corps rigide ne peut pas avoir de maillage de collision");
            return nullptr;
        }
        btCollisionShape* shape = build_shape(part.shape, record, WHO);
        if (!shape) return nullptr;
        built.push_back(shape);
        PartRecord named;
        named.shape = shape;
        named.name = part.name;
        named.local = part.local;
        record.parts.push_back(std::move(named));
    }
    if (single) return built[0];
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(built.size()));
    // With the centre of mass at (0, 0.5, 0), a shape at local height 1 becomes a child at height
    // 0.5.
    const btTransform to_center(btQuaternion::getIdentity(), to_bt(-record.center_of_mass));
    for (std::size_t i = 0; i < built.size(); ++i) {
        compound->addChildShape(to_center * to_bt(settings.shapes[i].local), built[i]);
    }
    // The record takes ownership, so the raw pointer returned stays valid as long as the record
    // keeps its shapes.
    record.shapes.push_back(std::move(compound));
    return record.shapes.back().get();
}

bool build_rigid(BodyRecord& record, const BodySettings& settings, int slot, const WorldSettings& world) {
    record.center_of_mass = settings.custom_center_of_mass ? settings.center_of_mass : glm::vec3(0.0f);
    record.mass = settings.mass;
    // Zero, negative, infinite and NaN masses are all replaced by 1; a zero would turn the body
    // static in Bullet.
    if (!(std::isfinite(record.mass) && record.mass > 0.0f)) {
        log::warning(WHO, "masse invalide, 1 kg retenu");
        record.mass = 1.0f;
    }
    btCollisionShape* shape = rigid_shape(record, settings);
    if (!shape) return false;
    // The inertia is stored in the record because apply_rigid_mass needs it again when a frozen
    // body is released.
    shape->calculateLocalInertia(record.mass, record.inertia);
    btRigidBody::btRigidBodyConstructionInfo info(record.mass, nullptr, shape, record.inertia);
    // Undoes the shift made in rigid_shape: an unrotated body at (10, 0, 0) with its centre at (0,
    // 0.5, 0) starts with its Bullet origin at (10, 0.5, 0), which leaves the shapes where the
    // settings put them.
    info.m_startWorldTransform =
        to_bt(settings.pose) * btTransform(btQuaternion::getIdentity(), to_bt(record.center_of_mass));
    info.m_friction = settings.friction;
    info.m_restitution = settings.restitution;
    info.m_linearDamping = settings.linear_damping;
    info.m_angularDamping = settings.angular_damping;
    info.m_linearSleepingThreshold = world.sleep_linear_speed;
    info.m_angularSleepingThreshold = world.sleep_angular_speed;
    record.rigid = std::make_unique<btRigidBody>(info);
    record.rigid->setLinearVelocity(to_bt(settings.linear_velocity));
    record.rigid->setAngularVelocity(to_bt(settings.angular_velocity));
    if (!settings.can_sleep) record.rigid->forceActivationState(DISABLE_DEACTIVATION);
    tag(*record.rigid, slot, shape->isCompound() ? -1 : 0, BodyKind::rigid);
    return true;
}

}  // namespace

bool build_body(BodyRecord& record, const BodySettings& settings, int slot, const WorldSettings& world) {
    if (settings.shapes.empty()) {
        log::warning(WHO, "corps sans forme de collision, ignoré");
        return false;
    }
    record.pose = settings.pose;
    if (record.kind == BodyKind::rigid) return build_rigid(record, settings, slot, world);
    return build_parts(record, settings, slot);
}

// Replaces the previous compound, which is destroyed at the end. The merged object refers to its
// shape by raw pointer, so after a rebuild it must be given the new one before it is used again.
void build_merged_shape(BodyRecord& record) {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(record.parts.size()));
    record.merged_parts.clear();
    for (std::size_t i = 0; i < record.parts.size(); ++i) {
        PartRecord& part = record.parts[i];
        // Disabled parts shift the child numbering: of merged parts 0, 1 and 2 with 1 disabled,
        // children 0 and 1 map to shapes 0 and 2 in merged_parts.
        if (!part.merged || part.disabled) continue;
        part.child = compound->getNumChildShapes();
        compound->addChildShape(to_bt(part.local), part.shape);
        record.merged_parts.push_back(static_cast<int>(i));
    }
    record.merged_shape = std::move(compound);
}

// Expects record.rigid to exist. Freezing changes the Bullet body alone; record.mass and
// record.inertia are kept, so clearing the flag and calling this again restores them.
void apply_rigid_mass(BodyRecord& record) {
    btRigidBody& body = *record.rigid;
    if (record.frozen) {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // The speeds are dropped rather than saved, so a released body starts from rest.
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
        body.setMassProps(record.mass, record.inertia);
        // Without waking it, a body released in mid-air could stay asleep and hang there.
        body.activate(true);
    }
    // setMassProps changes the local inertia; the world-space tensor derived from it has to be
    // refreshed separately.
    body.updateInertiaTensor();
}

}  // namespace engine::physics
