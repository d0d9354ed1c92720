#include "src/player/player.h"

#include "src/vehicles/drivable_car.h"

namespace game {

Player::Player() : Node3D("Player") {
    add_to_group(GROUP);
    register_as(NODE_NAME);
    // The walking camera: behind and above the player's head.
    player_camera_ = emplace_child<engine::Camera3D>("Camera");
    player_camera_->set_transform(engine::Transform3D::looking_at({0, 3.2f, 5.5f}, {0, 1.5f, 0}));
}

void Player::exit_vehicle() {
    engine::Node3D* vehicle = current_vehicle_node_.get();
    if (!vehicle) return;
    if (auto* car = dynamic_cast<DrivableCar*>(vehicle)) car->set_driver(nullptr);
    current_vehicle_node_.reset();
    speed_ = glm::vec3(0.0f);
    if (player_camera_) player_camera_->make_current();
    state_ = "Fall";
}

void Player::enter_vehicle(engine::Node3D& vehicle) {
    if (current_vehicle_node_.get() == &vehicle) return;
    leave_tram();
    exit_vehicle();
    current_vehicle_node_ = engine::ObjectRef<engine::Node3D>(&vehicle);
    speed_ = glm::vec3(0.0f);
    set_global_position(vehicle.global_position());
    if (auto* car = dynamic_cast<DrivableCar*>(&vehicle)) car->set_driver(this);
}

void Player::place_at(glm::dvec3 position, double yaw) {
    set_global_transform(engine::Transform3D{engine::Transform3D::yaw_basis(static_cast<float>(yaw)), glm::vec3(position)});
    speed_ = glm::vec3(0.0f);
}

void Player::leave_tram() {
    if (!riding_.alive()) return;
    riding_.reset();
    boarding_ride_ = false;
    speed_ = glm::vec3(0.0f);
    if (player_camera_) player_camera_->make_current();
    state_ = "Fall";
}

void Player::_cancel_boarding() {
    if (!boarding_ride_) return;
    boarding_ride_ = false;
    state_ = "Idle";
}

}  // namespace game
