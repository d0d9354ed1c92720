#pragma once
// "Stroll": a pedestrian walking its sidewalk route, the state nearly every pedestrian of the
// city lives in. It aims at the end of the segment it walks, on its own lane (`lane` m left of
// travel), reaches at most MAX_REACHED route points in one tick, and at the end of its line goes
// round a loop again, joins the next sidewalk, waits to cross the street to one across the road,
// or turns back. Before a crossing it steps along the kerb to a spot of its own beside the
// line's end, which is left free for the people coming over the other way, and waits there;
// with the kerb full it turns back. A crossing steps down from the kerb to the road over its
// first 0.6 m and back up over its last. The body is placed without collision; its velocity is the step it took.
// While a step aside out of a vehicle's way runs, the walk waits.
// Draws come from the pedestrian's own generator.

#include <optional>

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
    static constexpr float KERB_GAP = 0.1f;      // m kept between people waiting along the kerb
    static constexpr float SPOT_REACH = 3.0f;    // m searched for the sidewalk under a kerb spot
    static constexpr float SPOT_OVERSHOOT = 0.05f;  // m past a line's end a kerb spot may lie
    static constexpr float KERB_HELD = 0.3f;     // share of its step below which a walker on its way to the kerb is held
    static constexpr double KERB_PATIENCE = 1.0; // s held on the way to the kerb after which it waits where it is

    using NPCState::NPCState;
    void enter() override;
    void exit() override;
    void physics_update(double delta) override;

    // The point walked to: the kerb spot on the way to a crossing wait, "cross_to" while
    // crossing, else the route point on the lane.
    [[nodiscard]] static glm::vec3 lane_point(const NPCBase& npc);
    // m, the walking height at `at` on the route (`body_y`: the body's height now).
    [[nodiscard]] static float height_on_route(const NPCBase& npc, glm::vec3 at, float body_y);

    // Where `npc`, at the end `end` of its line, waits to cross to `far`: a free spot on the
    // sidewalk one body's room along the kerb from `end`, or as far again back from the road,
    // the nearest to it first; `end` itself when the crossing has no length; none when every
    // spot is taken or off the sidewalk.
    [[nodiscard]] static std::optional<glm::vec3> kerb_spot(const NPCBase& npc, glm::vec3 end, glm::vec3 far);

private:
    // The route point walked to was reached: the next one, or what comes at the line's end.
    // True when the walk changed state (a pause or a crossing wait).
    bool advance();
    double held_ = 0.0;  // s held back on the way to the kerb spot
    // On its way to its kerb spot, whether the crowd holds it back this tick (slowed, or kept
    // from the step it meant to take).
    [[nodiscard]] static bool held_on_the_kerb(const NPCBase& npc, glm::vec3 from, glm::vec3 proposed, glm::vec3 next);
    // Whether a body of `radius` m at p stands inside the band of a sidewalk line, not past its end.
    [[nodiscard]] static bool on_sidewalk(glm::vec3 p, float radius);
};

}  // namespace game
