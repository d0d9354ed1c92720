#pragma once
// The scenario "camera_murs": the player's camera keeps the player in view near a wall. The
// player stands with a wall of the start street close behind, then to each side and ahead (four
// quarter-turns); at each, a physics ray from where the camera really is to the player's chest
// must meet nothing of the world, and the character must be shown (not hidden for a camera
// pressed against it).

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class CameraWallsScenario {
public:
    static constexpr const char* NAME = "camera_murs";
    static constexpr double WALL_SEARCH = 12.0;  // m around the start where a wall is sought
    static constexpr double FROM_WALL = 0.7;     // m between the player's feet and the wall
    static constexpr double CHEST = 1.2;         // m above the feet, where the ray aims
    static constexpr double SETTLE = 0.4;        // s after each turn before the ray

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
