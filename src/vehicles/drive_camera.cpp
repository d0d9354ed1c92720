/*
 * Drives the player's existing camera rig while a car is being driven. frame() sets the rig up and
 * adds a DriveCamera node; each _process then reads the car's speed, yaw, slip and gear, advances
 * the lag, look, swing and shake through ChaseCamera, and writes the result to pivot, arm and
 * camera. Mouse input and jolts only change stored state, which shows at the next _process.
 * release() ends the node and restores the rig.
 */
#include "src/vehicles/drive_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/spring_arm3d.h"
#include "engine/ui/ui_input.h"
#include "src/services/look_motion.h"
#include "src/services/settings_manager.h"
#include "src/vehicles/car_handling.h"
#include "src/vehicles/car_jolts.h"
#include "src/vehicles/chase_camera.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

glm::mat3 rotation_x(float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    return glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, c, s), glm::vec3(0, -s, c));
}

engine::SpringArm3D* arm_of(engine::Node3D& pivot) {
    for (const auto& child : pivot.get_children()) {
        if (auto* arm = dynamic_cast<engine::SpringArm3D*>(child.get())) return arm;
    }
    return nullptr;
}

engine::Camera3D* camera_of(engine::SpringArm3D& arm) {
    for (const auto& child : arm.get_children()) {
        if (auto* cam = dynamic_cast<engine::Camera3D*>(child.get())) return cam;
    }
    return nullptr;
}

// The pivot's pitch kept, its yaw set, no roll.
void set_pivot_yaw(engine::Node3D& pivot, float yaw) {
    // The third column is the pivot's z axis. Under rotation_x(p) its y is -sin p, so the negated
    // y over the horizontal length gives the pitch back.
    const glm::vec3 fwd = pivot.transform().basis[2];
    const float pitch = std::atan2(-fwd.y, std::hypot(fwd.x, fwd.z));
    pivot.set_transform({engine::Transform3D::yaw_basis(yaw) * rotation_x(pitch), pivot.position()});
}

void set_fov(engine::Camera3D& cam, double fov) {
    engine::render::CameraSettings s = cam.settings();
    s.fov = static_cast<float>(fov);
    cam.set_settings(s);
}

}  // namespace

double DriveCamera::fov_at(double speed) {
    // Eased at both ends: 18 m/s is half of 36, so it gives 75 + 9 * 0.5 = 79.5°.
    return FOV_REST + FOV_GAIN * ChaseCamera::smoothstep(0.0, FOV_FULL_SPEED, std::abs(speed));
}

void DriveCamera::frame(engine::Node3D& player, engine::Node3D& car, double mouse_sensitivity) {
    auto* pivot = dynamic_cast<engine::Node3D*>(player.find_child("CameraPivot"));
    if (!pivot) return;
    engine::SpringArm3D* arm = arm_of(*pivot);
    auto* vehicle = dynamic_cast<VehicleBase*>(&car);
    engine::Camera3D* camera = arm ? camera_of(*arm) : nullptr;
    if (!vehicle || !arm || !camera) {
        pivot->set_position({0.0f, OTHER_PIVOT, 0.0f});
        return;
    }
    pivot->set_position({0.0f, PIVOT_HEIGHT, 0.0f});
    arm->set_length(ARM_LENGTH);
    // ARM_PITCH is in degrees and counts downward as positive, hence the conversion and the minus
    // sign. release() takes its pitch in radians with the sign already applied.
    arm->set_transform({rotation_x(static_cast<float>(-ARM_PITCH * PI / 180.0)), arm->position()});
    // queue_free is deferred, so an earlier camera would still run this frame and still answer to
    // NODE_NAME. Stopping and renaming it leaves one active camera that release() can find.
    if (engine::Node* old = player.find_child(NODE_NAME)) {
        old->set_process(false);
        old->set_name(ENDED_NAME);
        old->queue_free();
    }
    auto* node = player.emplace_child<DriveCamera>(*vehicle, *pivot, *arm, *camera);
    node->mouse_sensitivity = mouse_sensitivity;
}

void DriveCamera::release(engine::Node3D& player, double arm_pitch, double arm_length) {
    engine::Node* node = player.find_child(NODE_NAME);
    auto* pivot = dynamic_cast<engine::Node3D*>(player.find_child("CameraPivot"));
    if (!node || !pivot) return;
    if (engine::SpringArm3D* arm = arm_of(*pivot)) {
        arm->set_length(static_cast<float>(arm_length));
        arm->set_transform({rotation_x(static_cast<float>(arm_pitch)), arm->position()});
        if (engine::Camera3D* cam = camera_of(*arm)) {
            set_fov(*cam, FOV_REST);
            // Clears the sideways and vertical offset left by the last shake; the distance along
            // the arm is kept.
            cam->set_position({0.0f, 0.0f, cam->position().z});
        }
    }
    // Freed at the end of the frame: until then it must not steer the arm back to the chase.
    node->set_process(false);
    node->set_name(ENDED_NAME);
    node->queue_free();
}

DriveCamera::DriveCamera(VehicleBase& car, engine::Node3D& pivot, engine::SpringArm3D& arm, engine::Camera3D& camera)
    : Node(NODE_NAME), vehicle_(&car), pivot_(&pivot), arm_(&arm), camera_(&camera) {
    // Starting at the car's own yaw means the view begins with no lag to catch up.
    lagged_yaw_ = car.global_transform().yaw();
    set_process_priority(PRIORITY);
    // A car without handling or jolts still gets the camera, just with no shake from impacts.
    if (CarHandling* h = car.handling(); h && h->jolts()) {
        h->jolts()->jolt.connect(this, [this](std::string_view kind, double strength) { jolt(kind, strength); });
    }
}

DriveCamera::~DriveCamera() = default;

VehicleBase* DriveCamera::vehicle() const { return vehicle_.get(); }

void DriveCamera::_enter_tree() {
    Node::_enter_tree();
    set_process(true);
    // Last in the input's order: what a menu or a focused control handled never reaches it.
    input_handler_ = engine::ui::UiInput::add_unhandled_handler([this](const engine::input::InputEvent& e) {
        // Returning false below leaves the event unhandled for others, and the can_process test
        // ignores the mouse while this node is stopped.
        if (can_process()) handle_input(e);
        return false;
    });
}

void DriveCamera::_exit_tree() {
    // The handler captures this, so it must be gone before the node leaves the tree for good.
    // _enter_tree adds a new one on re-entry.
    engine::ui::UiInput::remove_handler(input_handler_);
    input_handler_ = 0;
    Node::_exit_tree();
}

void DriveCamera::jolt(std::string_view kind, double strength) { shake_ = ChaseCamera::shaken(shake_, kind, strength); }

void DriveCamera::handle_input(const engine::input::InputEvent& event) {
    if (!LookMotion::turns_camera(event)) return;
    const SettingsManager* settings = SettingsManager::instance();
    const double sens = mouse_sensitivity * (settings ? settings->mouse_scale : 1.0);
    // Moving the mouse right lowers the yaw. At 0.002 rad per pixel and a scale of 1, the 150°
    // limit is reached after about 1309 pixels.
    look_ = std::clamp(look_ - event.relative.x * sens, -ChaseCamera::LOOK_MAX, ChaseCamera::LOOK_MAX);
    // Restarts the LOOK_HOLD wait, so the look does not recentre while the mouse is in use.
    idle_ = 0.0;
}

void DriveCamera::_process(double delta) {
    engine::Camera3D* cam = camera_.get();
    VehicleBase* car = vehicle_.get();
    // The references can outlive the car or the rig, so they are tested each frame before use.
    if (!cam || !car) return;
    const double speed = car->speed();
    // Without the clamp, a frame longer than 0.4 s would push the field of view past its goal.
    const double k = std::clamp(FOV_FOLLOW * delta, 0.0, 1.0);
    set_fov(*cam, cam->settings().fov + (fov_at(speed) - cam->settings().fov) * k);
    engine::Node3D* pivot = pivot_.get();
    engine::SpringArm3D* arm = arm_.get();
    if (!pivot || !arm) return;
    running_ += delta;
    const double car_yaw = car->global_transform().yaw();
    const double slip = car->handling() ? car->handling()->slip() : 0.0;
    lagged_yaw_ = ChaseCamera::follow(lagged_yaw_, car_yaw + ChaseCamera::slide_look(slip), delta);
    // Swung round (or swinging), the camera keeps looking back until the car stops backing.
    const double backing_speed = reverse_ > 0.0 ? BACKING_HOLD : ChaseCamera::REVERSE_SPEED;
    // One frame below the threshold or out of reverse gear sets the timer back to zero, and the
    // swing then unwinds. From rest it takes 0.7 s of backing at over 1.5 m/s to start; after that
    // 0.3 m/s is enough to hold it.
    backing_ = car->forward_speed() < -backing_speed && car->reverse_gear() ? backing_ + delta : 0.0;
    reverse_ = ChaseCamera::reverse_turn(reverse_, backing_, delta);
    idle_ += delta;
    look_ = ChaseCamera::recenter(look_, idle_, speed, delta);
    // The lag is kept as a world yaw, so the car's yaw is subtracted to get an angle relative to
    // the car. Mouse look and swing add to it: a swing of 0.5 gives a quarter turn, 1 gives a half
    // turn.
    const double yaw = ChaseCamera::wrap(lagged_yaw_ - car_yaw) + look_ + PI * ChaseCamera::smoothstep(0.0, 1.0, reverse_);
    set_pivot_yaw(*pivot, static_cast<float>(yaw));
    // The arm grows from 7.5 m at rest to 8.7 m at 36 m/s.
    arm->set_length(static_cast<float>(ARM_LENGTH + ChaseCamera::pull_back(speed, FOV_FULL_SPEED)));
    // Linear decay: a full shake is gone in about 0.29 s.
    shake_ = std::max(0.0, shake_ - ChaseCamera::SHAKE_DECAY * delta);
    const glm::dvec2 off = ChaseCamera::shake_offset(shake_, running_);
    cam->set_position({static_cast<float>(off.x), static_cast<float>(off.y), cam->position().z});
}

}  // namespace game
