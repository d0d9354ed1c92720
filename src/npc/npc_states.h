#pragma once
// The pedestrian's behaviour states, added in this order: "Idle", "Walking", "Fleeing", "Dead",
// "Stroll", "Wait", "Escape", "Stagger", "Knockdown", "Fight". "Stroll", "Wait" and "Escape"
// have their own files; here are the free wander and flight of a pedestrian without a sidewalk
// route, and the others:
// - "Idle": stands 2 to 8 s (the scene's idle times), then sets a wander target 10 m to the
//   wander radius away and walks there.
// - "Walking": walks straight to the wander target at the scene's walk speed, then idles; it
//   gives up and idles when it has not come GIVE_UP_CLOSER m nearer in GIVE_UP_TIME s (a wall).
// - "Fleeing": runs 5 s at the scene's run speed straight away from the player (a random way
//   without one), toward a point 30 m off, then idles.
// - "Dead": thrown by the impact, lies, and frees the body after 10 s.
// - "Stagger", "Knockdown" and "Fight" follow blows: see npc_hit_states.h.
// The wander and the flight slide against the world and draw from the process-wide source
// `NpcWander::random()`.

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/rng.h"
#include "src/npc/npc_state.h"

namespace game {

class NpcWander {
public:
    // The process-wide source of the free wander states.
    [[nodiscard]] static engine::Rng& random();
    static void seed(uint64_t seed);
};

class NpcIdleState : public NPCState {
public:
    using NPCState::NPCState;
    void enter() override;
    void physics_update(double delta) override;
    [[nodiscard]] double pause_left() const { return pause_; }  // s

private:
    double pause_ = 0.0;
};

class NpcWalkingState : public NPCState {
public:
    using NPCState::NPCState;
    static constexpr double TURN_RATE = 10.0;       // fraction of the turn per second
    static constexpr double GIVE_UP_TIME = 3.0;     // s without coming nearer before it idles
    static constexpr double GIVE_UP_CLOSER = 0.5;   // m nearer that counts as progress
    void enter() override;
    void physics_update(double delta) override;
    [[nodiscard]] glm::vec3 target() const { return target_; }

private:
    glm::vec3 target_{0.0f};
    double closest_ = 0.0;   // m, the ground distance to the target when progress was last made
    double stalled_ = 0.0;   // s since then
};

class NpcFleeingState : public NPCState {
public:
    using NPCState::NPCState;
    static constexpr double FLEE_DURATION = 5.0;   // s
    static constexpr float FLEE_DISTANCE = 30.0f;  // m to the flight's target
    static constexpr double TURN_RATE = 12.0;      // fraction of the turn per second
    void enter() override;
    void physics_update(double delta) override;
    [[nodiscard]] double time_left() const { return timer_; }  // s

private:
    double timer_ = 0.0;
};

class NpcDeadState : public NPCState {
public:
    using NPCState::NPCState;
    static constexpr double DESPAWN_DELAY = 10.0;  // s until the body frees itself
    static constexpr double FRICTION = 5.0;        // m/s² along the ground
    static constexpr float THROW_UP = 6.0f;        // m/s upward on top of the impact
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;
    // Only the clock of the removal runs (a drowned body lies where it sank); true once the
    // body has been freed.
    bool count_down(double delta);
    [[nodiscard]] double time_left() const { return timer_; }  // s

private:
    double timer_ = DESPAWN_DELAY;
    float rest_y_ = 0.0f;   // m, the level the thrown body comes to rest on
};

}  // namespace game
