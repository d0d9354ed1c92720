#pragma once
// The physics world: bodies held by handles, a fixed step, ray, overlap and sweep queries.
// Main thread only. Contacts and area contents are gathered after each step and read until the next.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "engine/physics/physics_types.h"

namespace engine::physics {

class PhysicsWorld {
public:
    // The game's fixed physics tick.
    static constexpr float TICK = 1.0f / 60.0f;   // s

    explicit PhysicsWorld(const WorldSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Bodies. Bad settings (no shape, a triangle mesh on a rigid body) log a warning and give a null handle.
    [[nodiscard]] BodyHandle create_body(const BodySettings& settings);
    // Removes a body; its handle, and every copy of it, becomes stale. Bodies owned by a
    // CharacterBody or a VehicleBody are removed by their owner only.
    void remove_body(BodyHandle body);
    [[nodiscard]] bool is_valid(BodyHandle body) const;
    [[nodiscard]] int body_count() const;

    // Advances the simulation by dt (normally TICK).
    void step(float dt);
    // Measures of the steps: how many ran, the wall-clock microseconds of the last one, the
    // moving bodies awake now and the collision pairs the last step kept.
    [[nodiscard]] uint64_t step_count() const { return steps_; }
    [[nodiscard]] int64_t last_step_usec() const { return last_step_usec_; }
    [[nodiscard]] int active_body_count() const;
    [[nodiscard]] int collision_pair_count() const;
    [[nodiscard]] glm::vec3 gravity() const;
    void set_gravity(glm::vec3 gravity);

    // Every accessor below ignores a stale handle (getters then return a neutral value).
    [[nodiscard]] BodyKind kind(BodyHandle body) const;
    [[nodiscard]] Pose pose(BodyHandle body) const;
    // Static and rigid bodies jump there (a rigid body wakes); a kinematic body gets there over
    // the next step, pushing what is in the way with the velocity of that motion.
    void set_pose(BodyHandle body, const Pose& pose);
    [[nodiscard]] LayerMask layer(BodyHandle body) const;
    [[nodiscard]] LayerMask mask(BodyHandle body) const;
    void set_layer(BodyHandle body, LayerMask layer);
    void set_mask(BodyHandle body, LayerMask mask);
    [[nodiscard]] std::uint64_t user_data(BodyHandle body) const;
    void set_user_data(BodyHandle body, std::uint64_t user_data);
    void set_friction(BodyHandle body, float friction);
    // Velocity of the body's material at a world point: a static body's surface velocity, the
    // motion of a kinematic or rigid one (m/s).
    [[nodiscard]] glm::vec3 velocity_at(BodyHandle body, glm::vec3 world_point) const;
    void set_surface_velocity(BodyHandle body, glm::vec3 velocity);

    // Two bodies with an exception between them neither collide nor see each other in
    // character moves and vehicle wheels.
    void add_collision_exception(BodyHandle a, BodyHandle b);
    void remove_collision_exception(BodyHandle a, BodyHandle b);

    // Shapes of a body, by the index of BodySettings::shapes.
    [[nodiscard]] int shape_count(BodyHandle body) const;
    [[nodiscard]] int find_shape(BodyHandle body, std::string_view name) const;   // -1 when absent
    void set_shape_disabled(BodyHandle body, int shape, bool disabled);
    [[nodiscard]] bool is_shape_disabled(BodyHandle body, int shape) const;

    // Rigid bodies. Velocities are those of the centre of mass. A non-zero velocity, a force or
    // an impulse wakes a sleeping body.
    [[nodiscard]] glm::vec3 linear_velocity(BodyHandle body) const;
    [[nodiscard]] glm::vec3 angular_velocity(BodyHandle body) const;
    void set_linear_velocity(BodyHandle body, glm::vec3 velocity);
    void set_angular_velocity(BodyHandle body, glm::vec3 velocity);
    void apply_central_force(BodyHandle body, glm::vec3 force);       // N, for the next step
    void apply_central_impulse(BodyHandle body, glm::vec3 impulse);   // N·s
    void apply_impulse(BodyHandle body, glm::vec3 impulse, glm::vec3 world_point);
    [[nodiscard]] float mass(BodyHandle body) const;                  // kg; 0 for non-rigid bodies
    [[nodiscard]] glm::vec3 center_of_mass(BodyHandle body) const;    // world (m)
    void set_damping(BodyHandle body, float linear, float angular);
    [[nodiscard]] bool is_sleeping(BodyHandle body) const;
    void set_sleeping(BodyHandle body, bool sleeping);   // a body that cannot sleep stays awake
    // A frozen rigid body stands still as a static body until unfrozen.
    [[nodiscard]] bool is_frozen(BodyHandle body) const;
    void set_frozen(BodyHandle body, bool frozen);

    // Contacts of a body whose max_contacts_reported > 0, from the last step (at most that many).
    void set_max_contacts_reported(BodyHandle body, int count);
    [[nodiscard]] std::span<const Contact> contacts(BodyHandle body) const;
    // Bodies inside an area after the last step, each once.
    [[nodiscard]] std::span<const BodyHandle> bodies_in_area(BodyHandle area) const;

    // Queries; none of them allocates.
    [[nodiscard]] std::optional<RayHit> cast_ray(const RayQuery& query) const;
    // Writes up to out.size() bodies overlapping the shape, each once; returns how many.
    [[nodiscard]] int overlap(const OverlapQuery& query, std::span<OverlapHit> out) const;
    [[nodiscard]] std::optional<SweepHit> cast_shape(const SweepQuery& query) const;

    struct Impl;

private:
    friend class CharacterBody;
    friend class VehicleBody;
    std::unique_ptr<Impl> impl_;
    uint64_t steps_ = 0;
    int64_t last_step_usec_ = 0;
};

}  // namespace engine::physics
