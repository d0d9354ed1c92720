/*
 * Holds a pedestrian still until a timer drawn on entering runs out, then sends it back to its
 * route or to idling. The wait reason picks the timer, the facing and whether a second countdown
 * toggles speech. That reason must be set before the state is entered, and it is read again each
 * tick, so it has to stay in place until exit clears it.
 */
#include "src/npc/npc_wait_state.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"

namespace game {

namespace {

glm::vec3 ground(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// The ground direction `d` turned by `angle` rad the way the yaw grows.
glm::vec3 turned(glm::vec3 d, double angle) {
    // Yaw 0 points along +z and grows towards +x: (0, 0, 1) turned by a quarter turn becomes (1,
    // 0, 0).
    const double a = std::atan2(d.x, d.z) + angle;
    return {static_cast<float>(std::sin(a)), 0.0f, static_cast<float>(std::cos(a))};
}

}  // namespace

void NpcWaitState::enter() {
    NPCBase& n = *npc();
    n.set_velocity(glm::vec3(0.0f));
    NpcAvoidance::stand(n);
    n.play_animation(NPCBase::ANIM_IDLE);
    const std::string_view reason = n.wait_reason();
    speak_ = 0.0;
    if (reason == "seat" || reason == "ride") {
        // Subtracting the tick from infinity leaves infinity, so this wait ends only when
        // something else changes the state.
        timer_ = std::numeric_limits<double>::infinity();
    } else if (reason == "pause") {
        timer_ = n.rng.range(3.0, 12.0);
        // A body looks along its negative z axis; the turn is at most 1.2 rad, about 69°, to
        // either side.
        const glm::vec3 forward = ground(-n.global_transform().basis[2]);
        n.face(turned(forward, n.rng.range(-1.2, 1.2)));
    } else if (reason == "group") {
        timer_ = n.rng.range(45.0, 150.0);
        const glm::vec3 to = ground(n.group_center - n.global_position());
        // Without a group the centre is infinite and gives no direction; standing on the centre
        // gives none either.
        if (std::isfinite(n.group_center.x) && std::hypot(to.x, to.z) > 0.01f) n.face(to);
        speak_ = n.rng.range(0.0, 4.0);
    } else if (reason == "talk") {
        timer_ = n.rng.range(15.0, 45.0);
        n.set_talking(true);
        speak_ = n.rng.range(0.0, 3.0);
        face_partner();
    } else {
        timer_ = n.rng.range(2.0, 6.0);
    }
}

void NpcWaitState::face_partner() {
    NPCBase& n = *npc();
    const NPCBase* partner = n.partner.get();
    if (!partner) return;
    const glm::vec3 to = ground(partner->global_position() - n.global_position());
    if (std::hypot(to.x, to.z) < 1e-6f) return;
    const double aside = TALK_TURN * std::numbers::pi / 180.0;
    // Comparing ids gives the two partners opposite signs. As they face each other, opposite turns
    // open both towards the same side.
    n.face(turned(to, n.instance_id() < partner->instance_id() ? aside : -aside));
}

void NpcWaitState::exit() {
    NPCBase& n = *npc();
    n.set_talking(false);
    n.set_wait_reason("");
    // Infinity is the mark for no group, which the facing code tests with isfinite.
    n.group_center = glm::vec3(std::numeric_limits<float>::infinity());
}

void NpcWaitState::physics_update(double delta) {
    NPCBase& n = *npc();
    timer_ -= delta;
    const std::string_view reason = n.wait_reason();
    NPCBase* partner = n.partner.get();
    if (reason == "group") {
        speak_ -= delta;
        if (speak_ <= 0.0) {
            speak_ = n.rng.range(4.0, 9.0);
            // Each draw may start or end speech, so a member can stay silent or keep talking over
            // several turns.
            n.set_talking(n.rng.next_double() < GROUP_SPEAK);
        }
    } else if (reason == "talk") {
        speak_ -= delta;
        if (speak_ <= 0.0) {
            speak_ = n.rng.range(3.0, 7.0);
            const bool speaking = n.rng.next_double() < TALK_SPEAK;
            n.set_talking(speaking);
            // Starting to speak silences the partner; falling silent does not make the partner
            // start, so both may be quiet.
            if (speaking && partner) partner->set_talking(false);
        }
        // The partner left first: follow it at once.
        if (partner && partner->wait_reason() != "talk" && partner->is_in_state("Stroll")) timer_ = 0.0;
    }
    if (timer_ > 0.0) return;
    // Comes before the state change, because exit() wipes the reason. The route is tested only
    // afterwards.
    if (reason == "talk" && partner) n.leave_with_partner();
    n.change_state(n.route.empty() ? "Idle" : "Stroll");
}

}  // namespace game
