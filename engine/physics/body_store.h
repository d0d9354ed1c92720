#pragma once
// The world's bodies: slots reused under a new generation, so stale handles are caught.
// Internal to engine/physics.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_types.h"

namespace engine::physics {

// Who removes the body: the world's user, or the CharacterBody / VehicleBody wrapping it.
enum class BodyOwner : std::uint8_t { world, character, vehicle };

// Each Bullet object carries: user index = slot, user index 2 = shape index (-1 on a rigid
// compound, whose child index comes with the hit), user index 3 = BodyKind.
struct PartRecord {
    std::unique_ptr<btCollisionObject> object;   // own object of a static, kinematic, area or character shape
    btCollisionShape* shape = nullptr;           // owned by BodyRecord::shapes
    std::string name;
    Pose local;
    bool disabled = false;
    bool merged = false;                         // a child of the body's merged object, no object of its own
    int child = -1;                              // its index among the compound's children; -1 while disabled
};

struct BodyRecord {
    std::uint32_t generation = 1;
    bool alive = false;
    BodyKind kind = BodyKind::static_body;
    BodyOwner owner = BodyOwner::world;
    LayerMask layer = 0;
    LayerMask mask = 0;
    std::uint64_t user_data = 0;
    Pose pose;                                   // authoritative for every kind but rigid
    glm::vec3 surface_velocity{0.0f};            // static bodies
    std::vector<PartRecord> parts;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btStridingMeshInterface>> mesh_interfaces;
    std::vector<std::shared_ptr<const TriangleMesh>> meshes;   // kept alive for the interfaces
    // Static and kinematic bodies hold their convex shapes in one compound object, so a city tile
    // is one broadphase object rather than one per building. Its user index 2 is -1.
    std::unique_ptr<btCollisionObject> merged;
    std::unique_ptr<btCompoundShape> merged_shape;
    std::vector<int> merged_parts;               // shape index of each child of merged_shape
    std::unique_ptr<btRigidBody> rigid;          // the one object of a rigid body
    glm::vec3 center_of_mass{0.0f};              // rigid: in the body frame
    float mass = 0.0f;
    btVector3 inertia{0, 0, 0};
    bool frozen = false;
    // Kinematic and character bodies: awake (in the world's list of them) since placed, and
    // placed again since the last step.
    bool awake = false;
    bool placed = false;
    std::vector<BodyHandle> exceptions;
    int max_contacts = 0;
    std::vector<Contact> contacts;
    std::vector<BodyHandle> inside;              // areas
};

class BodyStore {
public:
    [[nodiscard]] BodyHandle allocate();
    void release(BodyHandle handle);
    [[nodiscard]] BodyRecord* get(BodyHandle handle);
    [[nodiscard]] const BodyRecord* get(BodyHandle handle) const;
    // The record of a slot read from a Bullet object; null when the slot is free.
    [[nodiscard]] const BodyRecord* at_slot(int slot) const;
    [[nodiscard]] BodyHandle handle_of_slot(int slot) const;
    [[nodiscard]] int live_count() const { return live_; }
    [[nodiscard]] std::vector<BodyRecord>& all() { return records_; }

private:
    std::vector<BodyRecord> records_;
    std::vector<std::uint32_t> free_slots_;
    int live_ = 0;
};

// Every Bullet object of a body (its rigid body, or its merged object and those of its other parts).
template <typename F>
void for_each_object(BodyRecord& record, F&& fn) {
    if (record.rigid) {
        fn(*record.rigid);
        return;
    }
    if (record.merged) fn(*record.merged);
    for (PartRecord& part : record.parts) {
        if (part.object) fn(*part.object);
    }
}

// The object that moves like the body itself (any of a non-rigid body's objects moves with it).
[[nodiscard]] inline btCollisionObject* body_object(BodyRecord& record) {
    if (record.rigid) return record.rigid.get();
    if (record.merged) return record.merged.get();
    return record.parts.empty() ? nullptr : record.parts[0].object.get();
}

}  // namespace engine::physics
