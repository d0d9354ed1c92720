#pragma once
// DriveCamera: the chase camera of a driven car (node "DriveCamera" under the player). The
// player's own rig (pivot "CameraPivot", its spring arm and camera) is only adjusted: higher
// and farther back, lagging the car's heading, looking into slides, wider and farther with
// speed, swinging to the back when reversing, shaken by jolts, turned by the mouse. Once swung
// round, it stays round while the car still backs, however slowly, rather than swinging back and
// forth each time the driver eases off.

#include <string_view>

#include "engine/core/object.h"
#include "engine/input/input_event.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Camera3D;
class SpringArm3D;
}  // namespace engine

namespace game {

class VehicleBase;

class DriveCamera : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "DriveCamera";
    static constexpr const char* ENDED_NAME = "DriveCameraFin";
    static constexpr float PIVOT_HEIGHT = 1.6f;     // m above the player's origin
    static constexpr float OTHER_PIVOT = 2.0f;      // m, any drivable that is not a car
    static constexpr float ARM_LENGTH = 7.5f;       // m
    static constexpr double ARM_PITCH = 12.0;       // degrees, looking down
    static constexpr double FOV_REST = 75.0;        // degrees
    static constexpr double FOV_GAIN = 9.0;         // degrees at full speed
    static constexpr double FOV_FULL_SPEED = 36.0;  // m/s
    static constexpr double FOV_FOLLOW = 2.5;       // per s
    static constexpr int PRIORITY = 100;            // after the spring arm's own update
    static constexpr double BACKING_HOLD = 0.3;     // m/s backwards that keeps a camera swung round

    // Sets the player's rig up for driving `car`; a drivable that is not a car only gets the
    // pivot raised. `mouse_sensitivity` in rad per pixel.
    static void frame(engine::Node3D& player, engine::Node3D& car, double mouse_sensitivity = 0.002);
    // Gives the rig back with the arm's pitch (rad) and length (m); nothing without a camera.
    static void release(engine::Node3D& player, double arm_pitch, double arm_length);
    // Degrees of field of view at `speed` m/s.
    [[nodiscard]] static double fov_at(double speed);

    DriveCamera(VehicleBase& car, engine::Node3D& pivot, engine::SpringArm3D& arm, engine::Camera3D& camera);
    ~DriveCamera() override;

    void jolt(std::string_view kind, double strength);
    void handle_input(const engine::input::InputEvent& event);

    [[nodiscard]] VehicleBase* vehicle() const;
    [[nodiscard]] double look() const { return look_; }
    [[nodiscard]] double reverse() const { return reverse_; }
    [[nodiscard]] double shake() const { return shake_; }

    double mouse_sensitivity = 0.002;  // rad per pixel before the settings' scale

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    engine::ObjectRef<VehicleBase> vehicle_;
    engine::ObjectRef<engine::Node3D> pivot_;
    engine::ObjectRef<engine::SpringArm3D> arm_;
    engine::ObjectRef<engine::Camera3D> camera_;
    double look_ = 0.0;       // rad
    double reverse_ = 0.0;    // 0..1
    double shake_ = 0.0;      // 0..1
    double lagged_yaw_ = 0.0; // rad
    double idle_ = 10.0;      // s since the last mouse look
    double backing_ = 0.0;    // s
    double running_ = 0.0;    // s
    int input_handler_ = 0;
};

}  // namespace game
