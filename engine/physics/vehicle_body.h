#pragma once
// A car body on raycast wheels: each wheel is a suspension ray with a tyre that takes engine
// force, brake and steering. The car's frame: +z forward, +y up, +x its left-hand side.
// The body is a rigid body of the world (handle()); the world must outlive it.

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"

namespace engine::physics {

struct WheelSettings {
    std::string name;                              // e.g. "Wheel_FL"
    glm::vec3 connection_point{0.0f};              // top of the suspension, in the body frame (m)
    float rest_length = 0.15f;                     // suspension length at rest (m)
    float radius = 0.35f;                          // m
    float suspension_stiffness = 50.0f;            // spring rate per kilogram of body (N/m per kg)
    float suspension_travel = 0.2f;                // most the suspension moves from rest (m)
    float damping_compression = 1.2f;              // damping while compressing, per kilogram of body (N·s/m per kg)
    float damping_relaxation = 2.4f;               // damping while extending, per kilogram of body (N·s/m per kg)
    float max_suspension_force = 6000.0f;          // N
    float friction_slip = 2.0f;                    // tyre grip: most tyre force per unit of wheel load
    float roll_influence = 0.1f;                   // 0..1, how much side forces roll the body
    bool steers = false;                           // the wheel is a steering one
    bool drives = false;                           // the wheel is a driven one
};

struct VehicleSettings {
    BodySettings body;                             // the car body; made as a rigid body whatever its kind
    std::vector<WheelSettings> wheels;
};

// A wheel after the last step.
struct WheelState {
    bool in_contact = false;
    BodyHandle contact_body;                       // what the wheel stands on; null off the ground
    glm::vec3 contact_point{0.0f};                 // m
    glm::vec3 contact_normal{0.0f};                // unit
    float suspension_length = 0.0f;                // m
    float rotation_speed = 0.0f;                   // rad/s, positive rolling forward
    float skid = 1.0f;                             // 1 while the tyre grips, toward 0 as it slides
};

class VehicleBody {
public:
    VehicleBody(PhysicsWorld& world, const VehicleSettings& settings);
    ~VehicleBody();
    VehicleBody(const VehicleBody&) = delete;
    VehicleBody& operator=(const VehicleBody&) = delete;

    // The car body, for poses, velocities, sleep, layers and contacts through the world.
    [[nodiscard]] BodyHandle handle() const { return body_; }
    [[nodiscard]] int wheel_count() const { return static_cast<int>(wheels_.size()); }
    [[nodiscard]] const WheelSettings& wheel_settings(int wheel) const;
    [[nodiscard]] WheelState wheel_state(int wheel) const;
    // World pose of the wheel's centre, turned by its steering and its roll, for drawing it.
    [[nodiscard]] Pose wheel_pose(int wheel) const;
    [[nodiscard]] float forward_speed() const;     // m/s along the body's +z

    // Commands, kept until changed. An out-of-range wheel is ignored.
    void set_engine_force(int wheel, float newtons);   // forward push; a non-zero force wakes the car
    void set_brake(int wheel, float impulse);          // most braking impulse per tick (N·s)
    void set_steering(int wheel, float radians);       // positive turns toward +x (the car's left)
    [[nodiscard]] float engine_force(int wheel) const;
    [[nodiscard]] float brake(int wheel) const;
    [[nodiscard]] float steering(int wheel) const;
    void set_friction_slip(int wheel, float friction_slip);
    void set_suspension_stiffness(int wheel, float stiffness);
    void set_suspension_travel(int wheel, float metres);
    void set_drives(int wheel, bool drives);
    void set_steers(int wheel, bool steers);

    class Raycaster;
    class Action;

private:
    [[nodiscard]] bool valid_wheel(int wheel) const { return wheel >= 0 && wheel < wheel_count(); }

    PhysicsWorld& world_;
    BodyHandle body_;
    std::vector<WheelSettings> wheels_;
    std::unique_ptr<Raycaster> raycaster_;
    std::unique_ptr<Action> action_;
};

}  // namespace engine::physics
