#pragma once
// DriveScenarioSetup: what the driving scenarios share: the test car, boarding it the way a
// player does, road traffic off, and a car put down still on the ground.

#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace engine {
class SceneTree;
}

namespace game {

class ScenarioLauncher;
class VehicleBase;

class DriveScenarioSetup {
public:
    // The standard test car ("citadine"), made on the road lane nearest the player or reused;
    // empty without a player or a main scene.
    [[nodiscard]] static engine::Task<engine::ObjectRef<VehicleBase>> test_car(ScenarioLauncher& r);
    // The player beside the car presses "interact" once and must be at the wheel within 4 s;
    // checks "le joueur est au volant".
    [[nodiscard]] static engine::Task<bool> board(ScenarioLauncher& r, engine::ObjectRef<VehicleBase> car);
    static void traffic_off(engine::SceneTree& tree);
    // Still, `lift` m above the walkable surface at xz, facing the ground direction `dir`.
    static void put_down(VehicleBase& car, glm::dvec2 xz, glm::dvec2 dir, double lift);
};

}  // namespace game
