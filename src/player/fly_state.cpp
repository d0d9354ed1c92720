/*
 * Flies the player by easing its velocity toward one taken from the move input and the camera
 * pivot. No gravity is applied here, so without input the body slows to a hover. enter and exit
 * both zero the velocity, so no speed carries over, and they hide and show the model as a pair.
 */
#include "src/player/fly_state.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "src/player/player.h"

namespace game {

void FlyState::enter() {
    Player& p = player();
    p.set_velocity(glm::vec3(0.0f));
    if (engine::Node3D* model = p.character_model()) model->set_visible(false);
    engine::log::info("Mode vol activé (ZQSD pour bouger, Espace/Shift pour monter/descendre)");
}

void FlyState::exit() {
    Player& p = player();
    p.set_velocity(glm::vec3(0.0f));
    if (engine::Node3D* model = p.character_model()) model->set_visible(true);
    engine::log::info("Mode vol désactivé");
}

void FlyState::physics_update(double delta) {
    using engine::input::Input;
    Player& p = player();
    const glm::vec2 input = Player::move_input();
    // Falls back to the body's own axes when there is no pivot.
    const engine::Transform3D& pivot = p.camera_pivot() ? p.camera_pivot()->global_transform() : p.global_transform();
    const glm::vec3 forward = -glm::normalize(pivot.basis[2]);
    const glm::vec3 right = glm::normalize(pivot.basis[0]);
    glm::vec3 dir = right * input.x + forward * -input.y;
    if (glm::length(dir) > 1e-6f) dir = glm::normalize(dir);
    const float speed = Input::is_action_pressed("sprint") ? p.tuning.fly_sprint_speed : p.tuning.fly_speed;
    float vertical = 0.0f;
    // Crouch wins when both keys are held.
    if (Input::is_action_pressed("crouch")) {
        vertical = -1.0f;
    } else if (Input::is_action_pressed("jump")) {
        vertical = 1.0f;
    }
    const glm::vec3 target = dir * speed + glm::vec3(0.0f, p.tuning.fly_vertical_speed * vertical, 0.0f);
    // At 60 ticks per second this closes 1/12 of the gap each tick; the cap at 1 stops ticks
    // longer than 0.2 s from overshooting.
    const float k = std::min(1.0f, 5.0f * static_cast<float>(delta));
    p.set_velocity(p.velocity() + (target - p.velocity()) * k);
    p.move_and_slide(delta);
}

}  // namespace game
