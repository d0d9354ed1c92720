#include "src/player/player.h"

namespace game {

Player::Player() : Node3D("Player") {
    add_to_group(GROUP);
    // The walking camera: behind and above the player's head.
    player_camera = emplace_child<engine::Camera3D>("Camera");
    player_camera->set_transform(engine::Transform3D::looking_at({0, 3.2f, 5.5f}, {0, 1.5f, 0}));
}

void Player::exit_vehicle() {
    if (!is_driving()) return;
    current_vehicle_node.reset();
    speed = glm::vec3(0.0f);
    if (player_camera) player_camera->make_current();
    state = "Fall";
}

void Player::leave_tram() {
    if (!riding.alive()) return;
    riding.reset();
    boarding_ride = false;
    speed = glm::vec3(0.0f);
    if (player_camera) player_camera->make_current();
    state = "Fall";
}

void Player::_cancel_boarding() {
    if (!boarding_ride) return;
    boarding_ride = false;
    state = "Idle";
}

}  // namespace game
