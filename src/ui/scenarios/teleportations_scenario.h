#pragma once
// The scenario "teleportations": the player goes on foot to each of the 19 destinations of the
// places page, then at the wheel of the test car to each one with a car point. Each landing
// ends by its ground, before the 30 s limit; from 1 s later and for 3 s the body stays near the
// destination's point, on the drawn ground (never 0.5 m under it nor 0.3 m over where it comes
// to rest), out of the water, the car upright. The first arrival on unbuilt ground shows the
// arrival card with a poster (shot "scenario_teleportations_0_arrivee"); a built one shows none.

#include <string>

#include "engine/core/task.h"
#include "engine/io/json_file.h"

namespace engine {
class Node3D;
}

namespace game {

class ScenarioLauncher;
class PauseMenu;

class TeleportationsScenario {
public:
    static constexpr const char* NAME = "teleportations";
    static constexpr double REACH = 3.0;         // m from the destination's point, in the ground plane
    static constexpr double BELOW = 0.5;         // m under the drawn ground at most
    static constexpr double ABOVE_REST = 0.3;    // m over the final height, never reached
    static constexpr double UPRIGHT = 0.9;       // least up component of the car's up axis

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);

private:
    // One teleport of `body` (the player, or the car it drives) to `loc` and its checks.
    [[nodiscard]] static engine::Task<void> visit(ScenarioLauncher& r, PauseMenu& menu, engine::Node3D& body,
                                                  engine::io::Json loc, bool car, bool& card_shot);
};

}  // namespace game
