#pragma once
// The scenario "camera_murs": the player's camera keeps the player in view near walls. The
// player stands with a wall of the start street close behind, then in the narrowest lane near
// the start close to one of its walls; at each place he is turned four quarter-turns as the
// mouse turns him (wall behind, to one side, ahead, to the other side). Every frame once a turn
// is made, a physics ray from where the camera really is to the player's chest must meet nothing
// of the world, and the character must be shown (not hidden for a camera pressed against it).

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class CameraWallsScenario {
public:
    static constexpr const char* NAME = "camera_murs";
    static constexpr double WALL_SEARCH = 12.0;  // m around the start where a wall is sought
    static constexpr double FROM_WALL = 0.7;     // m between the player's feet and the wall
    static constexpr double CHEST = 1.2;         // m above the feet, where the ray aims
    static constexpr double TURN_TIME = 0.4;     // s a quarter-turn takes, as a mouse makes it
    static constexpr double SETTLE = 0.6;        // s watched after each turn, every frame
    static constexpr double LANE_SEARCH = 60.0;  // m around the start where a lane is sought
    static constexpr double LANE_STEP = 1.5;     // m between two points tried
    static constexpr double LANE_WIDTH = 7.0;    // m at most from wall to wall across a lane
    static constexpr double LANE_FREE = 10.0;    // m at least free along it both ways

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
