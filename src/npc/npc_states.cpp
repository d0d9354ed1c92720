/*
 * Drives a pedestrian who wanders without a sidewalk route, flees or lies dead. Idle and Walking
 * alternate: Idle stores a target on the body and Walking reads it on entering, while Fleeing
 * picks its own target and ends in Idle. Walking and Fleeing slide against the world through
 * `head_for`; Dead moves the body itself, with collision off, until its timer frees it.
 */
#include "src/npc/npc_states.h"

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/player/contracts/player_character.h"

namespace game {

namespace {

glm::vec3 ground(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// Moves at the ground velocity `v` (the vertical kept) with collision, turning toward `to`.
void head_for(NPCBase& n, glm::vec3 v, glm::vec3 to, double turn, double delta) {
    n.set_velocity({v.x, n.velocity().y, v.z});
    n.turn_toward(to, turn);
    n.move_and_slide(delta);
}

}  // namespace

engine::Rng& NpcWander::random() {
    // The first use seeds it from a fixed text, and `seed` can restart it. All pedestrians share
    // it, so one more draw anywhere shifts the draws that follow.
    static engine::Rng rng(engine::stable_hash("NpcWander"));
    return rng;
}

void NpcWander::seed(uint64_t seed) { random().seed(seed); }

// --- Idle

void NpcIdleState::enter() {
    NPCBase& n = *npc();
    pause_ = NpcWander::random().range(n.settings().idle_time_min, n.settings().idle_time_max);
    n.set_velocity({0.0f, n.velocity().y, 0.0f});
    NpcAvoidance::stand(n);
    n.play_animation(NPCBase::ANIM_IDLE);
}

void NpcIdleState::physics_update(double delta) {
    NPCBase& n = *npc();
    pause_ -= delta;
    if (pause_ <= 0.0) {
        engine::Rng& r = NpcWander::random();
        const double a = r.range(0.0, 2.0 * std::numbers::pi);
        const double d = r.range(10.0, n.settings().wander_radius);
        // The target must be set before the change, since Walking copies it on entering. Nothing
        // here tests whether it can be reached; Walking gives up if it gets no nearer.
        n.set_target_position(n.global_position() +
                              glm::vec3(static_cast<float>(std::cos(a) * d), 0.0f, static_cast<float>(std::sin(a) * d)));
        n.change_state("Walking");
    }
    // Only gravity moves an idle body, on the tick of its change too.
    n.move_and_slide(delta);
}

// --- Walking

void NpcWalkingState::enter() {
    NPCBase& n = *npc();
    target_ = n.target_position();
    const glm::vec3 to = ground(target_ - n.global_position());
    if (glm::length(to) > 0.1f) n.face(to);
    closest_ = glm::length(to);
    stalled_ = 0.0;
    n.play_animation(NPCBase::ANIM_WALKING);
}

void NpcWalkingState::physics_update(double delta) {
    NPCBase& n = *npc();
    const glm::vec3 to = ground(target_ - n.global_position());
    const float distance = glm::length(to);
    // Returning here also keeps the division by `distance` below away from zero.
    if (distance <= static_cast<float>(n.settings().waypoint_reach_threshold)) {
        n.change_state("Idle");
        return;
    }
    // A target behind a wall: it stops pressing against it.
    if (distance < closest_ - GIVE_UP_CLOSER) {
        // The mark moves only on gains over GIVE_UP_CLOSER: from 20 m, progress counts below 19.5
        // m, and if 19.4 m is reached the next mark lies under 18.9 m. Slow creeping passes as
        // long as it gains that much within GIVE_UP_TIME.
        closest_ = distance;
        stalled_ = 0.0;
    } else if ((stalled_ += delta) >= GIVE_UP_TIME) {
        n.change_state("Idle");
        return;
    }
    head_for(n, NpcAvoidance::steer_velocity(n, to / distance * static_cast<float>(n.settings().walk_speed), delta), to,
             TURN_RATE * delta, delta);
}

// --- Fleeing

void NpcFleeingState::enter() {
    NPCBase& n = *npc();
    timer_ = FLEE_DURATION;
    const glm::vec3 at = n.global_position();
    glm::vec3 away(0.0f);
    const engine::SceneTree* t = n.tree();
    if (const auto* player = t ? t->first_in_group<engine::Node3D>(PlayerCharacter::GROUP) : nullptr) {
        const glm::vec3 d = ground(at - player->global_position());
        if (glm::length(d) > 1e-6f) away = glm::normalize(d);
    } else {
        const double a = NpcWander::random().range(0.0, 2.0 * std::numbers::pi);
        away = glm::vec3(static_cast<float>(std::cos(a)), 0.0f, static_cast<float>(std::sin(a)));
    }
    const glm::vec3 target = at + away * FLEE_DISTANCE;
    n.set_target_position(target);
    if (glm::length(ground(target - at)) > 0.1f) n.face(target - at);
    n.play_animation(NPCBase::ANIM_FLEEING);
}

void NpcFleeingState::physics_update(double delta) {
    NPCBase& n = *npc();
    timer_ -= delta;
    // Read from the body at each step, unlike Walking's own copy, so a target changed during the
    // flight bends it.
    const glm::vec3 to = ground(n.target_position() - n.global_position());
    const float distance = glm::length(to);
    if (timer_ <= 0.0 || distance <= static_cast<float>(n.settings().waypoint_reach_threshold)) {
        n.change_state("Idle");
        return;
    }
    head_for(n, to / distance * static_cast<float>(n.settings().run_speed), to, TURN_RATE * delta, delta);
}

// --- Dead

void NpcDeadState::enter() {
    NPCBase& n = *npc();
    timer_ = DESPAWN_DELAY;
    const glm::vec3 impact = n.impact_velocity;
    // Without an impact the body drops where it stands: the upward throw is added only to a blow.
    n.set_velocity(impact == glm::vec3(0.0f) ? glm::vec3(0.0f) : impact + glm::vec3(0.0f, THROW_UP, 0.0f));
    rest_y_ = n.global_position().y;
    // Off every layer: cars neither sense it nor run into it (a pair collides when either side
    // sees the other), so the throw comes back down to the level it was run over on.
    n.set_collision(engine::physics::NO_LAYERS, engine::physics::NO_LAYERS);
    n.play_animation(NPCBase::ANIM_DEAD);
}

// Undoes what `enter` did to the collision, so a body that leaves this state is solid again.
void NpcDeadState::exit() { npc()->set_collision(NPCBase::LAYER, NPCBase::MASK); }

bool NpcDeadState::count_down(double delta) {
    timer_ -= delta;
    if (timer_ > 0.0) return false;
    npc()->queue_free();
    return true;
}

void NpcDeadState::physics_update(double delta) {
    NPCBase& n = *npc();
    if (count_down(delta)) return;
    glm::vec3 v = n.velocity();
    glm::vec3 p = n.global_position();
    // At rest only the timer runs on. The test on the vertical speed lets the start of a throw
    // through, when the body is still at its rest level but moving up.
    if (p.y <= rest_y_ && v.y <= 0.0f && ground(v) == glm::vec3(0.0f)) return;
    // Twice the gravity in the air: the body's own step adds the other half.
    v.y -= n.gravity * static_cast<float>(delta);
    const glm::vec3 flat = ground(v);
    if (glm::length(flat) > 0.1f) {
        // A slide at 10 m/s loses 5 m/s each second and stops in about 2 s. The max keeps a long
        // step from reversing it; at 0.1 m/s or less the speed becomes exactly zero, which the
        // rest test above needs.
        const float slowed = std::max(glm::length(flat) - static_cast<float>(FRICTION * delta), 0.0f);
        const glm::vec3 f = glm::normalize(flat) * slowed;
        v = {f.x, v.y, f.z};
    } else {
        v = {0.0f, v.y, 0.0f};
    }
    p += v * static_cast<float>(delta);
    if (p.y <= rest_y_) {
        // With collision off nothing stops the fall, so the level stored on entering serves as the
        // floor.
        p.y = rest_y_;
        v.y = 0.0f;
    }
    n.set_velocity(v);
    n.set_global_position(p);
}

}  // namespace game
