#pragma once
// FleeingPedestrian and DriverSpawner: what the road traffic asks of the pedestrians when the
// player takes a car from its driver. The spawner (node "NPCSpawner") makes a new pedestrian at
// the door; that pedestrian runs through the escape points, then goes on along a sidewalk line.
// Whatever it meets on the way, the run keeps to its guard: never nearer the car than the guard
// allows, never back past its exit line toward the car's front.

#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "src/npc/contracts/sidewalk_line.h"

namespace engine {
class Node3D;
}

namespace game {

// Where a run goes on once its points are done: along a sidewalk line from the segment
// `index`, in direction `dir` (+1 towards later points).
struct EscapeContinuation {
    std::vector<glm::vec3> pts;
    int index = 0;
    int dir = 1;
};

// The ground around a car a run leaves: its box (`half`: half width, half length) grown by
// `clear`, and everything ahead of `ahead` m along its heading. The run's own points keep out of
// it; the crowd's pushes and side steps may not carry the runner into it.
struct EscapeGuard {
    glm::vec3 origin{0.0f};               // the car's centre
    glm::vec3 forward{0.0f, 0.0f, 1.0f};  // its heading, on the ground, unit
    glm::vec2 half{0.0f};                 // m
    float clear = 0.0f;                   // m
    float ahead = 0.0f;                   // m along `forward` from `origin`

    // Whether a point lies outside the kept ground.
    [[nodiscard]] bool allows(glm::vec3 p) const {
        const float dx = p.x - origin.x, dz = p.z - origin.z;
        const float along = dx * forward.x + dz * forward.z;
        const float side = dx * forward.z - dz * forward.x;
        if (along > ahead) return false;
        return !(side < half.x + clear && side > -half.x - clear && along < half.y + clear && along > -half.y - clear);
    }
};

class FleeingPedestrian {
public:
    static constexpr const char* FLEE_ANIMATION = "npc/fleeing";
    static constexpr float RUN_SPEED = 4.0f;   // m/s, times the body scale
    static constexpr double GIVE_UP = 0.6;     // s held back before it stops running

    virtual ~FleeingPedestrian() = default;

    [[nodiscard]] virtual engine::Node3D& flee_node() = 0;
    // The animation playing now ("" when none).
    [[nodiscard]] virtual std::string_view current_animation() const = 0;
    // Drops its route and runs through `pts`, kept to `guard` when there is one; then walks
    // `then`'s line, or stands.
    virtual void run_away(const std::vector<glm::vec3>& pts, const std::optional<EscapeContinuation>& then,
                          const std::optional<EscapeGuard>& guard) = 0;
};

class DriverSpawner {
public:
    static constexpr const char* NODE_NAME = "NPCSpawner";

    virtual ~DriverSpawner() = default;

    // A new dressed pedestrian standing at `pos`, counted with the others; nullptr over water
    // or when no pedestrian can be made.
    virtual FleeingPedestrian* spawn_driver(glm::vec3 pos) = 0;
};

}  // namespace game
