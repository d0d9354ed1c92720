#pragma once
// Inside of PhysicsWorld, shared with CharacterBody and VehicleBody. Internal to engine/physics.

#include <memory>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/body_store.h"
#include "engine/physics/physics_world.h"

namespace engine::physics {

// Decides which broadphase pairs reach the narrow phase: layers and masks, exceptions,
// areas (which detect what their mask names), and no pairs between two unmoved kinds.
class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(const BodyStore& store) : store_(store) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

private:
    const BodyStore& store_;
};

[[nodiscard]] inline BodyKind kind_of(const btCollisionObject& object) {
    return static_cast<BodyKind>(object.getUserIndex3());
}

// True when the records say a and b must not see each other.
[[nodiscard]] bool excepted(const BodyRecord& a, BodyHandle a_handle, const BodyRecord& b, BodyHandle b_handle);

// What a query or a character sweep may hit.
struct HitFilter {
    const BodyStore* store = nullptr;
    QueryFilter filter;
    BodyHandle self;                 // also skips self's collision exceptions

    [[nodiscard]] bool accepts(const btCollisionObject& object) const;
};

class MoveNeighbourhood;

struct PhysicsWorld::Impl {
    explicit Impl(const WorldSettings& settings);
    ~Impl();

    // Makes a body and puts it in the world; a null handle when the settings are unusable.
    [[nodiscard]] BodyHandle create(const BodySettings& body_settings, BodyOwner owner);
    void destroy(BodyHandle handle);
    // Puts every enabled Bullet object of a body into the world, or takes them out.
    void attach(BodyRecord& record);
    void detach(BodyRecord& record);
    // After a layer, mask or exception change: Bullet keeps pairs it has made, so the
    // objects go out and back in.
    void refresh(BodyRecord& record);
    // Takes a merged part out of its body's compound, or puts it back.
    void set_merged_disabled(BodyRecord& record, int part, bool disabled);
    // Moves the objects of a non-rigid body to follow record.pose; a kinematic or character body
    // wakes for the steps that follow.
    void place_parts(BodyRecord& record, bool teleport);
    // After a step: the kinematic and character bodies that stood still through it sleep.
    void settle_moved_bodies();
    // Reads the pose of a rigid body from Bullet.
    [[nodiscard]] Pose rigid_pose(const BodyRecord& record) const;
    // After a step: contacts of reporting bodies (one per touching body) and the contents of areas.
    void gather_contacts();
    void gather_manifold(const btPersistentManifold& manifold);
    static void report(BodyRecord& self, const Contact& contact);

    [[nodiscard]] int shape_index(const btCollisionObject& object, int child_index) const;
    // Vehicles push their bodies before Bullet integrates a step, so the velocity read after the
    // step is the one the body moved with.
    static void before_tick(btDynamicsWorld* world, btScalar step);

    WorldSettings settings;
    BodyStore store;
    PairFilter pair_filter{store};
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::uint32_t> reporting_slots;   // bodies with contact lists or area lists to refresh
    std::vector<std::uint32_t> awake_slots;       // kinematic and character bodies awake
    std::vector<btActionInterface*> vehicles;
    std::unique_ptr<MoveNeighbourhood> neighbourhood;   // scratch of the character move under way
};

}  // namespace engine::physics
