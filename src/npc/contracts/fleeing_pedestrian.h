#pragma once
// FleeingPedestrian and DriverSpawner: what the road traffic asks of the pedestrians when the
// player takes a car from its driver. The spawner (node "NPCSpawner") makes a new pedestrian at
// the door; that pedestrian runs through the escape points, then goes on along a sidewalk line.

#include <optional>
#include <string_view>
#include <vector>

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

class FleeingPedestrian {
public:
    static constexpr const char* FLEE_ANIMATION = "npc/fleeing";
    static constexpr float RUN_SPEED = 4.0f;   // m/s, times the body scale
    static constexpr double GIVE_UP = 0.6;     // s held back before it stops running

    virtual ~FleeingPedestrian() = default;

    [[nodiscard]] virtual engine::Node3D& flee_node() = 0;
    // The animation playing now ("" when none).
    [[nodiscard]] virtual std::string_view current_animation() const = 0;
    // Drops its route and runs through `pts`; then walks `then`'s line, or stands.
    virtual void run_away(const std::vector<glm::vec3>& pts, const std::optional<EscapeContinuation>& then) = 0;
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
