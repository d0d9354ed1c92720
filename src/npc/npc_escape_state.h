#pragma once
// "Escape": a pedestrian following a given path (`escape`) at a given speed (RUN_SPEED when the
// path gives none, scaled by the body: a child runs more slowly), then walking on along the
// sidewalk the path names (`then`), from its segment nearest to the body, or idling. A path held
// back by the crowd for longer than STUCK ends early; the crowd's pushes never carry the body
// into the ground the path's guard keeps (it takes the path's own step there). The body is
// placed without collision and its velocity stays zero.

#include <glm/vec3.hpp>

#include "src/npc/npc_state.h"

namespace game {

class NpcEscapeState : public NPCState {
public:
    static constexpr double RUN_SPEED = 4.0;    // m/s when the path gives no speed
    static constexpr double STUCK = 0.6;        // s held back after which the path ends
    static constexpr double HELD_BACK = 0.7;    // share of the step lost that counts as held back
    static constexpr double TURN_RATE = 10.0;   // fraction of the turn per second

    using NPCState::NPCState;
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;

private:
    // The path is over: on along its sidewalk, or idle.
    void finish();
};

}  // namespace game
