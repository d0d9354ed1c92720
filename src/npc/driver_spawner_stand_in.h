#pragma once
// DriverSpawnerStandIn: the node "NPCSpawner" as the road traffic needs it until the street
// population stands in the city: it makes the pedestrian who leaves a taken car, a passer-by of
// the default pedestrian scene under the current scene, who runs off in "Escape" and walks on
// along the sidewalk in "Stroll".

#include "engine/core/node.h"
#include "src/npc/contracts/fleeing_pedestrian.h"

namespace engine {
class SceneTree;
}

namespace game {

class DriverSpawnerStandIn : public engine::Node, public DriverSpawner {
public:
    DriverSpawnerStandIn();

    // The registered "NPCSpawner" when it makes drivers, else a stand-in added under the
    // current scene; nullptr without a current scene.
    static DriverSpawner* ensure(engine::SceneTree& tree);
    // The registered "NPCSpawner" when it makes drivers, else nullptr.
    [[nodiscard]] static DriverSpawner* find(const engine::SceneTree& tree);

    // A pedestrian of the default scene (a bare body when that scene is not registered),
    // its generator seeded by the number of drivers made so far.
    FleeingPedestrian* spawn_driver(glm::vec3 pos) override;
    [[nodiscard]] int spawned() const { return spawned_; }

private:
    int spawned_ = 0;
};

}  // namespace game
