#pragma once
// The pedestrian's behaviour states, added in this order: "Idle", "Walking", "Fleeing", "Dead",
// "Stroll", "Wait", "Escape", "Stagger", "Knockdown", "Fight".
// - "Idle": stands 2 to 8 s (the scene's idle times), then sets a wander target 10 m to the
//   wander radius away and walks there.
// - "Walking": walks straight to the wander target at the scene's walk speed, then idles.
// - "Dead": thrown by the impact, lies, and frees the body after 10 s.
// - The seven others are still states: the body stands where it is, at rest, until the
//   sidewalk walks, flights, waits and blows that fill them come.
// The free wander draws from the process-wide source `NpcWander::random()`.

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
    static constexpr double TURN_RATE = 10.0;  // fraction of the turn per second
    void enter() override;
    void physics_update(double delta) override;
    [[nodiscard]] glm::vec3 target() const { return target_; }

private:
    glm::vec3 target_{0.0f};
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

// A state the body stands still in, at rest, until its behaviour is built.
class NpcStillState : public NPCState {
public:
    using NPCState::NPCState;
    void enter() override;
    void physics_update(double delta) override;
};

}  // namespace game
