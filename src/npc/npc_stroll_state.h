#pragma once
// "Stroll": a pedestrian walking its sidewalk route, the state nearly every pedestrian of the
// city lives in. It aims at the end of the segment it walks, on its own lane (`lane` m left of
// travel), reaches at most MAX_REACHED route points in one tick, and at the end of its line goes
// round a loop again, joins the next sidewalk, waits to cross the street to one across the road,
// or turns back. A crossing steps down from the kerb to the road over its first 0.6 m and back
// up over its last. The body is placed without collision; its velocity is the step it took.
// While a step aside out of a vehicle's way runs, the walk waits.
// Draws come from the pedestrian's own generator.

#include <glm/vec3.hpp>

#include "src/npc/npc_state.h"

namespace game {

class NpcStrollState : public NPCState {
public:
    static constexpr double REACH = 0.15;        // m, a route point within this is reached
    static constexpr double LOOP_AGAIN = 0.85;   // chance of another round at the end of a loop
    static constexpr double PLAZA_PACE = 0.75;   // speed factor on a loop walk
    static constexpr double PLAZA_STOP = 0.13;   // chance of a pause at each point of a loop walk
    static constexpr int MAX_REACHED = 6;        // route points reached in one tick at most
    static constexpr double KERB_STEP = 0.6;     // m over which a crossing steps down and up
    static constexpr double TURN_RATE = 6.0;     // fraction of the turn per second
    static constexpr float KEEP_CLEAR = 3.2f;    // m from a keep-clear lane within which no pause is made

    using NPCState::NPCState;
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;

    // The point walked to: "cross_to" while crossing, else the route point on the lane.
    [[nodiscard]] static glm::vec3 lane_point(const NPCBase& npc);
    // m, the walking height at `at` on the route (`body_y`: the body's height now).
    [[nodiscard]] static float height_on_route(const NPCBase& npc, glm::vec3 at, float body_y);

private:
    // The route point walked to was reached: the next one, or what comes at the line's end.
    // True when the walk changed state (a pause or a crossing wait).
    bool advance();
};

}  // namespace game
