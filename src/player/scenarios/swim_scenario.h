#pragma once
// The scenario "swim": the player falls off the quai de la Fosse into the Loire, comes up and
// swims with the neck at the water line, the water views switch as the camera goes under and
// over the surface, a wall too high to climb holds the swimmer and the guide names the nearest
// ladder, then the player swims to the ladder, climbs it onto the quay with the hands on the
// rungs, and climbs down into the water again.

#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/scene3d/node3d.h"

namespace game {

class Player;
class PlayerPose;
class ScenarioLauncher;

// The largest move of the player between two physics ticks while tracking runs.
struct JumpTracker {
    bool active = false;
    float largest = 0.0f;  // m
};

class SwimScenario {
public:
    static constexpr double LOIRE_LON = -1.565;   // in the Loire off the quai de la Fosse
    static constexpr double LOIRE_LAT = 47.2089;
    static constexpr double AREA = 200.0;         // m built around the Loire point
    static constexpr double QUAY_SEARCH = 80.0;   // m northward
    static constexpr float JUMP_MAX = 0.35f;      // m per physics tick
    static constexpr double NECK_BAND = 0.2;      // m from the water line
    static constexpr double ANGLE_MIN = 18.0;     // degrees, exclusive
    static constexpr double ANGLE_MAX = 40.0;
    static constexpr double RUNG_BAND = 0.13;     // m from a rung

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
    // Follows the player tick by tick while the tracker is active.
    [[nodiscard]] static engine::Task<void> track_jumps(ScenarioLauncher& r, Player& player,
                                                        std::shared_ptr<JumpTracker> tracker);
    // The farther of the two hands from its nearest rung (m), read from the pose layer's hand
    // tips after its last pass; `player` is the player's world transform.
    [[nodiscard]] static double hands_gap(const PlayerPose& pose, const engine::Transform3D& player, double top);
    // The distance from `y` to the nearest rung of a ladder topped at `top` (rungs at
    // top - 0.15 - 0.3 i).
    [[nodiscard]] static double rung_gap(double y, double top);
};

}  // namespace game
