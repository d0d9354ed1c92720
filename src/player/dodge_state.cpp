/*
 * Decides whether a dodge may begin and in which direction, then moves the body through it.
 * try_start stores the direction on the player before it changes state, because enter derives the
 * body lean from it and physics_update the velocity. exit clears the lean and starts the cooldown
 * that try_start checks.
 */
#include "src/player/dodge_state.h"

#include <algorithm>

#include "src/player/player.h"
#include "src/player/player_state_machine.h"
#include "src/player/vehicle_entry.h"

namespace game {

bool DodgeState::try_start(Player& p) {
    const std::string& state = p.get_current_state();
    if (state != "Idle" && state != "Walk" && state != "Run") return false;
    if (p.dodge_cooldown > 0.0f || !p.is_on_floor() || !p._on_foot() || p.boarding()) return false;
    if (p.entry() && p.entry()->active()) return false;
    const glm::vec2 input = Player::move_input();
    glm::vec3 dir;
    // Input shorter than 0.3 counts as none, so a slight touch of the stick doesn't pick the
    // direction.
    if (glm::length(input) >= 0.3f) {
        dir = p.move_direction(input);
    } else if (p.threat > 0.0f) {
        const glm::vec3 away = p.global_position() - p.threat_from;
        dir = glm::dot(away, p.right()) >= 0.0f ? p.right() : -p.right();
    } else {
        dir = -p.forward();  // a step backwards
    }
    dir.y = 0.0f;
    if (glm::length(dir) < 1e-6f) return false;
    p.dodge_dir = glm::normalize(dir);
    p.change_state("Dodge");
    return true;
}

void DodgeState::enter() {
    Player& p = player();
    t_ = 0.0;
    p.play_animation("idle");
    // The direction in the body's frame: x right, z back.
    const float x = glm::dot(p.dodge_dir, p.right());
    const float z = -glm::dot(p.dodge_dir, p.forward());
    // A backward step has z = 1 and x = 0, giving a lean of (-0.22, 0); a step to the right gives
    // (0, 0.38).
    p.lean_bias = {std::clamp(-z, -1.0f, 1.0f) * 0.22f, std::clamp(x, -1.0f, 1.0f) * 0.38f};
    p.dip_bias = 0.14f;
}

void DodgeState::exit() {
    Player& p = player();
    p.lean_bias = glm::vec2(0.0f);
    p.dip_bias = 0.0f;
    p.dodge_cooldown = COOLDOWN;
}

void DodgeState::physics_update(double delta) {
    Player& p = player();
    t_ += delta;
    const float k = static_cast<float>(std::clamp(t_ / DURATION, 0.0, 1.0));
    // Halfway through, k is 0.5 and the speed 7.5 * 0.75 = 5.6 m/s; at k = 1 it is zero, so the
    // last tick adds no horizontal push.
    const float speed = SPEED * (1.0f - k * k);
    glm::vec3 v = p.dodge_dir * speed;
    v.y = p.velocity().y;
    if (!p.is_on_floor()) v.y -= p.gravity * p.tuning.gravity_multiplier * static_cast<float>(delta);
    p.set_velocity(v);
    p.move_and_slide(delta);
    if (p.is_in_water() && machine().state("Swimming")) {
        machine().change_state("Swimming");
    } else if (k >= 1.0f) {
        machine().change_state(p.is_on_floor() ? "Idle" : "Fall");
    }
}

}  // namespace game
