#pragma once
// VehicleBase: every car the player can drive, a wheeled body of the physics world. Each
// physics tick, in this order: water and drowning, flip test and righting, then either the
// driver's pedals and steering through the handling model or, empty, coasting and the parking
// hold. Made by VehicleFactory (the body, its hull and wheels are given at construction and
// made in the physics world when the car enters the scene).

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/physics/vehicle_body.h"
#include "engine/scene3d/node3d.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace engine {
class MeshInstance3D;
}

namespace game {

class CarHandling;
class VehicleAudio;
class VehicleLights;
struct PedalCommand;

struct VehicleBaseSettings {
    float brake_power = 5.0f;           // brake impulse on every wheel while empty (N·s per tick)
    float wheel_friction = 2.0f;        // tyre friction until the handling model sets its own
    float suspension_stiffness = 50.0f; // per kilogram of body
    float suspension_travel = 0.2f;     // m
};

class VehicleBase : public engine::Node3D, public DrivableCar {
public:
    static constexpr double HOLD_SPEED = 0.5;        // m/s, below it a car counts as still
    static constexpr double PARK_SPIN = 0.2;         // rad/s
    static constexpr double PARK_AFTER = 0.3;        // s of stillness before the car is put to rest
    static constexpr double NUDGE_FREE = 0.6;        // s more demanded after a nudge
    static constexpr double FLIP_UP = 0.5;           // up axis's vertical part under which it is flipped
    static constexpr double FLIP_REST_SPEED = 1.0;   // m/s
    static constexpr double FLIP_READY = 1.0;        // s lying before the driver may right it
    static constexpr double FLIP_AUTO = 6.0;         // s lying before an empty car rights itself unseen
    static constexpr double FLIP_FAR = 60.0;         // m
    static constexpr float FLIP_DROP = 0.4f;         // m above the ground found
    static constexpr double DROWN_REPORT_BELOW = 2.0;  // m under the Loire's level
    static constexpr double SUNK_BELOW_BED = 2.0;    // m under a river bed where a sinking car stops
    static constexpr const char* HINT_FLIP = "R : remettre la voiture sur ses roues";
    static constexpr engine::physics::LayerMask WORLD_LAYER = 1;

    VehicleBase(std::string name, engine::physics::VehicleSettings body, VehicleBaseSettings settings = {});
    ~VehicleBase() override;

    // --- DrivableCar
    [[nodiscard]] bool is_occupied() const override { return driver_.alive(); }
    [[nodiscard]] glm::vec3 get_driver_seat_position() const override;
    [[nodiscard]] glm::vec3 get_exit_position() const override;
    [[nodiscard]] bool is_flipped() const override;
    [[nodiscard]] bool can_right() const override;
    void set_driver(engine::Node3D* driver) override;
    void place_at(glm::dvec3 position, double yaw) override;
    void right_itself() override;
    void reset_to_spawn() override;

    // --- queries
    [[nodiscard]] engine::Node3D* driver() const { return driver_.get(); }
    [[nodiscard]] engine::physics::VehicleBody* vehicle() const { return vehicle_.get(); }
    [[nodiscard]] engine::physics::BodyHandle body() const;
    [[nodiscard]] engine::physics::PhysicsWorld* world() const { return world_; }
    [[nodiscard]] const engine::physics::VehicleSettings& body_settings() const { return build_; }
    // Half the size of the body's main collision box (its first box); none when it has no box.
    [[nodiscard]] std::optional<glm::vec3> box_half_extents() const {
        for (const engine::physics::ShapePart& part : build_.body.shapes) {
            if (part.shape.kind == engine::physics::ShapeKind::box) return part.shape.half_extents;
        }
        return std::nullopt;
    }
    [[nodiscard]] CarHandling* handling() const { return handling_; }
    // The lamps (child "Lights"), nullptr for a car without them.
    [[nodiscard]] VehicleLights* lights() const { return lights_; }
    [[nodiscard]] VehicleAudio* audio() const { return audio_; }
    [[nodiscard]] glm::vec3 linear_velocity() const override;   // m/s
    [[nodiscard]] glm::vec3 angular_velocity() const;   // rad/s
    [[nodiscard]] double forward_speed() const;         // m/s along +z
    [[nodiscard]] double speed() const;                 // m/s, horizontal
    [[nodiscard]] bool is_at_rest() const;
    [[nodiscard]] bool is_drowning() const { return drowning_; }
    [[nodiscard]] bool death_triggered() const { return death_triggered_; }
    [[nodiscard]] double throttle() const { return throttle_; }
    [[nodiscard]] bool reverse_gear() const { return reverse_gear_; }
    [[nodiscard]] bool braking() const { return braking_; }
    [[nodiscard]] bool handbrake_on() const { return handbrake_on_; }
    [[nodiscard]] double flipped_time() const { return flipped_time_; }
    [[nodiscard]] const VehicleBaseSettings& settings() const { return settings_; }
    // At least one wheel, and every wheel on the ground.
    [[nodiscard]] bool _wheels_on_ground() const;
    [[nodiscard]] bool any_wheel_on_ground() const;
    [[nodiscard]] glm::vec3 spawn_position() const { return spawn_position_; }
    [[nodiscard]] double spawn_rotation() const { return spawn_rotation_; }

    // --- commands
    void set_spawn(glm::vec3 position, double yaw);
    void set_brake_power(float impulse) { settings_.brake_power = impulse; }
    // Wakes the car; it must then be still 0.9 s before it is put to rest again.
    void nudge();
    // Who decides what becomes of a car sunk below the river bed: by default a car with a
    // spawn place goes back there and any other is freed.
    void set_sunk_handler(std::function<void(VehicleBase&)> handler) { sunk_handler_ = std::move(handler); }
    // The wheel meshes that follow the physics wheels, by wheel index (nullptr: none).
    void set_wheel_mesh(int wheel, engine::MeshInstance3D* mesh);

    // Whether the parking hold may put cars to rest (all cars).
    static void set_park_hold(bool on);
    [[nodiscard]] static bool park_hold();

    // Once per drowning of an occupied car, when it sinks below the report line.
    engine::Signal<VehicleBase*, engine::Node3D*> drowned;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _global_transform_changed() override;

private:
    void create_body();
    void destroy_body();
    void sync_from_body();
    void water_check();
    void flip_step(double delta);
    void empty_step(double delta);
    void driven_step(double delta);
    void parking_hold(double delta);
    void sunk_below_bed();
    void update_wheel_meshes();
    void obstacle_step();
    void withdraw_obstacle();
    void apply_pose(const engine::physics::Pose& pose);
    [[nodiscard]] bool in_sight() const;
    [[nodiscard]] bool driven_by_player() const;
    [[nodiscard]] engine::physics::Pose righting_pose() const;

    engine::physics::VehicleSettings build_;
    VehicleBaseSettings settings_;
    engine::physics::PhysicsWorld* world_ = nullptr;
    std::unique_ptr<engine::physics::VehicleBody> vehicle_;
    CarHandling* handling_ = nullptr;
    VehicleLights* lights_ = nullptr;
    VehicleAudio* audio_ = nullptr;   // child "Audio"
    engine::ObjectRef<engine::Node3D> driver_;
    std::array<engine::MeshInstance3D*, 4> wheel_meshes_{};
    std::array<glm::mat3, 4> wheel_mounts_{};   // each wheel mesh's own turn on its wheel
    std::function<void(VehicleBase&)> sunk_handler_;
    std::optional<engine::physics::Pose> pending_righting_;
    glm::vec3 spawn_position_{0.0f};
    double spawn_rotation_ = 0.0;
    double throttle_ = 0.0;
    double still_time_ = 0.0;
    double flipped_time_ = 0.0;
    bool reverse_gear_ = false;
    bool braking_ = false;
    bool handbrake_on_ = false;
    bool drowning_ = false;
    bool death_triggered_ = false;
    bool sunk_ = false;
    bool syncing_ = false;    // the node follows the body: no teleport back
    // Standing still, the car is a fixed obstacle the pedestrians walk round: where it stood
    // when it told them, while it does.
    std::optional<glm::vec3> obstacle_at_;
};

}  // namespace game
