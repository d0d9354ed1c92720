#include "src/npc/driver_spawner_stand_in.h"

#include <memory>

#include "engine/core/scene_tree.h"
#include "src/npc/runaway_pedestrian.h"

namespace game {

DriverSpawnerStandIn::DriverSpawnerStandIn() : engine::Node(std::string(NODE_NAME)) { register_as(NODE_NAME); }

DriverSpawner* DriverSpawnerStandIn::find(const engine::SceneTree& tree) {
    return dynamic_cast<DriverSpawner*>(tree.registered(NODE_NAME));
}

DriverSpawner* DriverSpawnerStandIn::ensure(engine::SceneTree& tree) {
    if (DriverSpawner* s = find(tree)) return s;
    engine::Node* scene = tree.current_scene();
    if (!scene) return nullptr;
    return scene->add(std::make_unique<DriverSpawnerStandIn>());
}

FleeingPedestrian* DriverSpawnerStandIn::spawn_driver(glm::vec3 pos) {
    engine::SceneTree* t = tree();
    engine::Node* scene = t ? t->current_scene() : nullptr;
    if (!scene) return nullptr;
    auto* driver = scene->add(std::make_unique<RunawayPedestrian>());
    driver->set_global_position(pos);
    ++spawned_;
    return driver;
}

}  // namespace game
