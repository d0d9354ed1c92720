/*
 * Puts the player on top of a low wall ahead. The static check casts three rays and tests for body
 * room on top; only when they pass does it store the start, end and edge on the player and change
 * state. The per-tick update then reads the stored start and end and sets the position directly
 * along a curve instead of sliding the body. The landing spot is therefore tested once, at the
 * start.
 */
#include "src/player/vault_state.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "src/player/exit_finder.h"
#include "src/player/player.h"
#include "src/player/player_state_machine.h"

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

std::optional<engine::physics::RayHit> ray(const engine::physics::PhysicsWorld& world, glm::vec3 from, glm::vec3 to,
                                           const engine::physics::BodyHandle& self) {
    engine::physics::RayQuery q;
    q.from = from;
    q.to = to;
    q.filter.mask = 1;
    q.filter.exclude = std::span<const engine::physics::BodyHandle>(&self, 1);
    return world.cast_ray(q);
}

}  // namespace

bool VaultState::try_start(Player& p) {
    const engine::physics::PhysicsWorld* world = p.physics_world();
    if (!p.is_inside_tree() || !world || !p.body()) return false;
    // Forward input is negative y, so the stick or key must push forward by at least 0.3.
    if (Player::move_input().y > -0.3f) return false;
    const engine::physics::BodyHandle self = p.body()->handle();
    const glm::vec3 feet = p.global_position();
    const glm::vec3 fwd = p.forward();
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    // A wall within reach at knee height...
    const glm::vec3 low = feet + up * 0.3f;
    const auto wall = ray(*world, low, low + fwd * Player::VAULT_REACH, self);
    // A normal with y above 0.5 belongs to a face leaning more than 30 degrees from vertical,
    // which is a slope and not a wall.
    if (!wall || std::abs(wall->normal.y) > 0.5f) return false;
    // ... nothing at head height a little further ...
    const glm::vec3 high = feet + up * (Player::VAULT_MAX + 0.2f);
    if (ray(*world, high, high + fwd * (Player::VAULT_REACH + 0.5f), self)) return false;
    // ... and a flat top just behind its face.
    glm::vec3 probe = wall->point + fwd * 0.3f;
    // Cast downward, from 0.15 m above the highest allowed top to 0.1 m above the feet, so the
    // first hit is the uppermost surface in that span.
    const auto top = ray(*world, {probe.x, feet.y + Player::VAULT_MAX + 0.15f, probe.z}, {probe.x, feet.y + 0.1f, probe.z}, self);
    // The 0.7 limit allows tops tilted up to about 45 degrees.
    if (!top || top->normal.y < 0.7f) return false;
    const float height = top->point.y - feet.y;
    if (height < Player::VAULT_MIN || height > Player::VAULT_MAX) return false;
    if (!ExitFinder::_capsule_free(*world, top->point, std::span(&self, 1))) return false;
    p.vault_from = feet;
    p.vault_to = top->point + up * 0.02f;
    p.vault_edge = {wall->point.x, top->point.y, wall->point.z};
    p.change_state("Vault");
    return true;
}

void VaultState::enter() {
    Player& p = player();
    t_ = 0.0;
    p.set_velocity(glm::vec3(0.0f));
    p.jump_buffer_timer = 0.0f;
    p.play_animation("idle");
    p.play_jump_sound();
}

void VaultState::exit() {
    Player& p = player();
    p.dip_bias = 0.0f;
    p.lean_bias = glm::vec2(0.0f);
}

void VaultState::physics_update(double delta) {
    Player& p = player();
    t_ += delta;
    const float k = static_cast<float>(std::clamp(t_ / DURATION, 0.0, 1.0));
    // The rise ends at k = 0.6 while forward motion starts only at k = 0.25. By then the body
    // already has about 38 % of its height, which keeps it from being pushed straight into the
    // wall's face.
    const float rise = smoothstep(0.0f, 0.6f, k);
    const float along = smoothstep(0.25f, 1.0f, k);
    glm::vec3 at = p.vault_from + (p.vault_to - p.vault_from) * along;
    at.y = p.vault_from.y + (p.vault_to.y - p.vault_from.y) * rise;
    p.set_global_position(at);
    // Half a sine wave is zero at both ends, so the dip and lean start and finish without a jump.
    p.dip_bias = 0.2f * std::sin(k * PI);
    p.lean_bias = {0.3f * std::sin(k * PI), 0.0f};
    if (k >= 1.0f) {
        p.set_velocity(p.forward() * p.tuning.walk_speed * 0.5f);
        machine().change_state("Idle");
    }
}

}  // namespace game
