/*
 * Moves the player on foot and chooses the state from input and surroundings. ground_update checks
 * water, then floor, then a buffered jump, and returns false as soon as one of them ends the
 * update; otherwise it picks the gait and moves the body. GaitState runs it first and then counts
 * down to the next footstep.
 */
#include "src/player/ground_states.h"

#include <algorithm>

#include "engine/input/input.h"
#include "src/player/player.h"
#include "src/player/player_state_machine.h"
#include "src/police/contracts/player_melee.h"

namespace game {

namespace {

// The step is capped at the target: from 4 toward 5 by 3 gives 5, so the speed can't swing back
// and forth around it.
float approach(float from, float to, float step) {
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}

}  // namespace

void GroundState::physics_update(double delta) { (void)ground_update(delta); }

bool GroundState::ground_update(double delta) {
    Player& p = player();
    // The water states come with swimming: without them the body walks on.
    if (p.is_in_water() && machine().state("Swimming")) {
        machine().change_state("Swimming");
        return false;
    }
    if (!p.is_on_floor()) {
        machine().change_state("Fall");
        return false;
    }
    if (p.jump_buffer_timer > 0.0f) {
        // A vault takes precedence; the jump follows only when try_vault returns false.
        if (!p.try_vault()) machine().change_state("Jump");
        return false;
    }
    const glm::vec2 input = Player::move_input();
    const glm::vec3 dir = p.move_direction(input);
    const bool sprint = engine::input::Input::is_action_pressed("sprint");
    const bool moving = glm::length(dir) > 0.1f;
    const float dt = static_cast<float>(delta);
    // Sprinting or stopping resets the hold, so releasing sprint while moving gives one more
    // second of walking before the run returns.
    p.walk_hold_timer = moving && !sprint ? p.walk_hold_timer + dt : 0.0f;
    const bool run = sprint || p.walk_hold_timer >= WALK_TO_RUN_DELAY;
    if (!moving) {
        p.walk_hold_timer = 0.0f;
        machine().change_state("Idle");
    } else {
        machine().change_state(run ? "Run" : "Walk");
    }
    float speed = run ? p.tuning.sprint_speed : p.tuning.walk_speed;
    if (p.land_lock > 0.0f) speed *= 0.25f;
    // The slowdowns multiply: a landing lock during a busy melee leaves 0.25 * 0.3 = 0.075 of the
    // speed.
    if (p.melee() && p.melee()->busy()) speed *= 0.3f;
    const float rate = (moving ? p.tuning.acceleration : p.tuning.deceleration) * 10.0f * dt;
    glm::vec3 v = p.velocity();
    v.x = approach(v.x, dir.x * speed, rate);
    v.z = approach(v.z, dir.z * speed, rate);
    p.set_velocity(v);
    p.move_and_slide(delta);
    return true;
}

void IdleState::enter() {
    player().play_animation("idle");
    // A zero timer lets the first tick of the next walk or run sound a step.
    player().footstep_timer = 0.0f;
}

void GaitState::enter() { player().play_animation(running_ ? "run" : "walk"); }

void GaitState::physics_update(double delta) {
    Player& p = player();
    (void)ground_update(delta);
    if (!p.is_on_floor() || p.footsteps_from_animation) return;
    p.footstep_timer -= static_cast<float>(delta);
    if (p.footstep_timer <= 0.0f) {
        p.play_footstep_sound();
        p.footstep_timer = running_ ? p.tuning.footstep_interval_sprint : p.tuning.footstep_interval_walk;
    }
}

}  // namespace game
