/*
 * Turns one frame of motion, with the threat, brush and dip state held on the player, into the
 * values of the pose layer. `step` takes the wanted lean first, lets the flinch and the brush add
 * to it, then eases the stored pose towards the sum. Velocity and yaw are differenced against the
 * previous call, so a jump in either needs `reset` first. Exertion and the dip clock are written
 * back to the player.
 */
#include "src/player/player_animator_drive.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/player/player.h"
#include "src/vehicles/car_math.h"

namespace game {

namespace {

float wrap(float a) { return static_cast<float>(car_math::wrap_angle(a)); }

float approach(float from, float to, float step) {
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}

}  // namespace

void BodyDrive::reset() {
    has_last_ = false;
    flinch_ = 0.0f;
    brush_ = 0.0f;
    pose_ = PoseDrive{};
}

glm::vec2 BodyDrive::wanted_lean(const Player& player, const DriveInput& in, float dt) {
    // Keeps a zero or tiny delta from blowing up the two rates below.
    const float d = std::max(dt, 0.001f);
    const glm::vec3 accel = has_last_ ? (in.velocity - last_velocity_) / d : glm::vec3(0.0f);
    const float turn_rate = has_last_ ? wrap(in.yaw - last_yaw_) / d : 0.0f;
    last_velocity_ = in.velocity;
    last_yaw_ = in.yaw;
    has_last_ = true;
    const float speed = glm::length(glm::vec2(in.velocity.x, in.velocity.z));
    const float walk = player.tuning.walk_speed;
    const float sprint = player.tuning.sprint_speed;
    glm::vec2 lean;
    // Gaining 10 m/s² forward pitches 0.12 rad; the sprint share adds up to another 0.12 at full
    // sprint speed. The 0.1 floor avoids dividing by zero when both speeds are equal.
    lean.x = std::clamp(glm::dot(accel, in.forward) * 0.012f, -0.14f, 0.2f) +
             std::clamp((speed - walk) / std::max(sprint - walk, 0.1f), 0.0f, 1.0f) * 0.12f;
    lean.y = std::clamp(-turn_rate * speed * 0.012f, -0.22f, 0.22f);
    return lean + player.lean_bias;
}

void BodyDrive::hands(const Player& player, const DriveInput& in, glm::vec2& lean) {
    if (flinch_ > 0.01f) {
        // The threat's direction toward the body, in the body's frame, flat.
        glm::vec3 away = in.position - player.threat_from;
        away.y = 0.0f;
        // For a pure rotation the transpose is the inverse, so this takes the world direction into
        // the body's frame.
        const glm::vec3 local = glm::transpose(player.global_transform().basis) * away;
        glm::vec3 flat(local.x, 0.0f, local.z);
        const float len = glm::length(flat);
        flat = len > 1e-6f ? flat / len : glm::vec3(0.0f);
        lean += glm::vec2(flat.z, flat.x) * 0.2f * flinch_;
        pose_.left_hand = {glm::vec3(-0.2f, 1.3f, 0.0f) - flat * 0.38f, flinch_ * 0.8f};
        pose_.right_hand = {glm::vec3(0.2f, 1.3f, 0.0f) - flat * 0.38f, flinch_ * 0.8f};
    } else if (!in.busy_hands) {
        pose_.left_hand = {};
        pose_.right_hand = {};
    }
}

void BodyDrive::step(Player& player, const DriveInput& in, double delta) {
    const float dt = static_cast<float>(delta);
    // Call this once per frame: it also stores the velocity and yaw the next frame is compared
    // with.
    glm::vec2 lean = wanted_lean(player, in, dt);
    flinch_ = player.threat > 0.0f ? approach(flinch_, 1.0f, dt / FLINCH_IN) : approach(flinch_, 0.0f, dt / FLINCH_OUT);
    brush_ = approach(brush_, static_cast<float>(player.brush_side), dt / BRUSH_TIME);
    hands(player, in, lean);
    lean.y -= brush_ * 0.08f;
    // The cap at 1 makes a long frame land on the target instead of overshooting it.
    pose_.twist += (-brush_ * 0.32f - pose_.twist) * std::min(1.0f, dt * 10.0f);
    pose_.lean += (lean - pose_.lean) * std::min(1.0f, dt * 7.0f);
    // Breathing effort builds while sprinting and settles otherwise.
    const float speed = glm::length(glm::vec2(in.velocity.x, in.velocity.z));
    const bool sprinting = speed > (player.tuning.walk_speed + player.tuning.sprint_speed) * 0.5f;
    player.exertion = std::clamp(player.exertion + (sprinting ? dt / 12.0f : -dt / 10.0f), 0.0f, 1.0f);
    // Moving shows 35% of the effort: exertion 0.6 gives 0.21 on the run and 0.6 once stopped.
    pose_.breath = player.exertion * (speed > 1.0f ? 0.35f : 1.0f);
    // The landing dip: a quick fall, then an easing recovery.
    player._dip_time += dt;
    const float t = player._dip_time;
    // Reaches 1 at 0.07 s and is down to about 0.37 at 0.20 s.
    const float envelope = t < DIP_DOWN ? t / DIP_DOWN : std::exp(-(t - DIP_DOWN) / DIP_DECAY);
    pose_.dip = player._dip_amount * envelope + player.dip_bias;
    pose_.foot_ik = in.on_floor;
}

}  // namespace game
