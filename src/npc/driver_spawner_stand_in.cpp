/*
 * Makes fleeing drivers for the road traffic and finds or creates the node that does so. The
 * lookup goes through the name under which the constructor registers the node, so a found spawner
 * always wins over a new one. The scene owns each driver made; the caller gets a plain pointer.
 */
#include "src/npc/driver_spawner_stand_in.h"

#include <memory>

#include "engine/core/rng.h"
#include "engine/core/scene_tree.h"
#include "src/npc/npc_base.h"
#include "src/npc/pedestrian_scenes.h"

namespace game {

DriverSpawnerStandIn::DriverSpawnerStandIn() : engine::Node(std::string(NODE_NAME)) { register_as(NODE_NAME); }

DriverSpawner* DriverSpawnerStandIn::find(const engine::SceneTree& tree) {
    return dynamic_cast<DriverSpawner*>(tree.registered(NODE_NAME));
}

DriverSpawner* DriverSpawnerStandIn::ensure(engine::SceneTree& tree) {
    // A node registered under this name that is no DriverSpawner fails the cast and counts as
    // absent.
    if (DriverSpawner* s = find(tree)) return s;
    engine::Node* scene = tree.current_scene();
    if (!scene) return nullptr;
    return scene->add(std::make_unique<DriverSpawnerStandIn>());
}

FleeingPedestrian* DriverSpawnerStandIn::spawn_driver(glm::vec3 pos) {
    engine::SceneTree* t = tree();
    engine::Node* scene = t ? t->current_scene() : nullptr;
    if (!scene) return nullptr;
    const uint64_t seed = engine::mix_seed(engine::stable_hash("conducteur"), static_cast<uint64_t>(spawned_));
    NPCBase* driver = PedestrianScenes::spawn_facing(*t, pos, pos + glm::vec3(0.0f, 0.0f, 1.0f), PedestrianScenes::DEFAULT_SCENE, seed);
    if (!driver) {
        auto body = std::make_unique<NPCBase>();
        body->rng.seed(seed);
        driver = scene->add(std::move(body));
        driver->set_global_position(pos);
    }
    driver->set_name("ConducteurEnFuite");
    // Counted only after the seed is taken, so the first driver uses 0, the next 1.
    ++spawned_;
    return driver;
}

}  // namespace game
