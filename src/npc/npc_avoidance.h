#pragma once
// NpcAvoidance: what the walking states ask of crowd avoidance. A stand-in until pedestrians
// avoid one another: no agent is kept, the pace is 1, the lane is not shifted, and every
// proposed step is taken as it is. The walking states already pass each step through it, so
// the crowd avoidance proper replaces these operations and nothing else.

#include <glm/vec3.hpp>

namespace game {

class NPCBase;

class NpcAvoidance {
public:
    // The body's agent starts afresh (it stopped, or took a new way).
    static void stand(NPCBase& npc);
    // The factor on its walking speed.
    [[nodiscard]] static double pace(const NPCBase& npc);
    // m, how far the crowd pushes its lane to the right of travel.
    [[nodiscard]] static double offset(const NPCBase& npc);
    // The position to take this tick instead of `proposed`, walking from `from`.
    [[nodiscard]] static glm::vec3 steer(NPCBase& npc, glm::vec3 from, glm::vec3 proposed, double delta);
    // The velocity (m/s) to take instead of `velocity`, pace included.
    [[nodiscard]] static glm::vec3 steer_velocity(NPCBase& npc, glm::vec3 velocity, double delta);
};

}  // namespace game
