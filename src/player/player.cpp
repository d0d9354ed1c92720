#include "src/player/player.h"

namespace game {

Player::Player() : Node3D("Player") {
    add_to_group(GROUP);
    // The walking camera: behind and above the player's head.
    player_camera_ = emplace_child<engine::Camera3D>("Camera");
    player_camera_->set_transform(engine::Transform3D::looking_at({0, 3.2f, 5.5f}, {0, 1.5f, 0}));
}

void Player::exit_vehicle() {
    if (!is_driving()) return;
    current_vehicle_node_.reset();
    speed_ = glm::vec3(0.0f);
    if (player_camera_) player_camera_->make_current();
    state_ = "Fall";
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
