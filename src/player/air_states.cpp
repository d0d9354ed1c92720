/*
 * Steps the player's velocity and picks the next state while airborne. On each physics tick
 * air_move changes the velocity and moves the body, and only after that does touch_down read the
 * floor contact, so landing is judged where the body ended up. A true result means the state has
 * already changed, so a caller must not change it again.
 */
#include "src/player/air_states.h"

#include <algorithm>

#include "engine/input/input.h"
#include "src/player/player.h"
#include "src/player/player_animator.h"
#include "src/player/player_state_machine.h"

namespace game {

namespace {

float approach(float from, float to, float step) {
    // Stops at the target instead of overshooting: 3 towards 5 by 4 gives 5, 5 towards 3 by 1
    // gives 4.
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}

}  // namespace

bool AirState::air_move(double delta) {
    Player& p = player();
    const float dt = static_cast<float>(delta);
    glm::vec3 v = p.velocity();
    v.y -= p.gravity * p.tuning.gravity_multiplier * dt;
    const glm::vec3 dir = p.move_direction(Player::move_input());
    const float speed = engine::input::Input::is_action_pressed("sprint") ? p.tuning.sprint_speed : p.tuning.walk_speed;
    const float step = p.tuning.acceleration * p.tuning.air_control * 10.0f * dt;
    v.x = approach(v.x, dir.x * speed, step);
    v.z = approach(v.z, dir.z * speed, step);
    p.set_velocity(v);
    p.move_and_slide(delta);
    // Without a "Swimming" state in the machine, the jump or fall simply carries on in water.
    if (p.is_in_water() && machine().state("Swimming")) {
        machine().change_state("Swimming");
        return true;
    }
    return false;
}

bool AirState::touch_down() {
    if (!player().is_on_floor()) return false;
    player().land();
    machine().change_state("Idle");
    return true;
}

void JumpState::enter() {
    Player& p = player();
    glm::vec3 v = p.velocity();
    v.y = p.tuning.jump_velocity;
    p.set_velocity(v);
    p.jump_buffer_timer = 0.0f;
    p.play_animation("jump");
    if (p.animator()) p.animator()->jump();
    p.play_jump_sound();
}

void JumpState::physics_update(double delta) {
    if (air_move(delta) || touch_down()) return;
    if (player().velocity().y <= 0.0f) machine().change_state("Fall");
}

void FallState::enter() { player().play_animation("jump"); }

void FallState::physics_update(double delta) {
    if (air_move(delta)) return;
    (void)touch_down();
}

}  // namespace game
