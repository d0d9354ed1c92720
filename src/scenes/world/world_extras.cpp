#include "src/scenes/world/world_extras.h"

#include "engine/core/scene_tree.h"
#include "src/scenes/world/map_config.h"
#include "src/systems/contracts/bridges_progress.h"
#include "src/systems/contracts/landmarks_progress.h"
#include "src/tram/contracts/guided_network.h"

namespace game {

engine::Task<void> world_extras_built(engine::SceneTree& tree) {
    // Without the city node there is no world to wait for.
    if (!tree.registered(MapConfig::NODE_NAME)) co_return;
    // Each wait reads its node again at every frame: a builder that leaves ends its wait.
    const engine::SceneTree* t = &tree;
    if (tree.service<BridgesProgress>(BridgesProgress::NODE_NAME)) {
        co_await engine::until([t] {
            auto* b = t->service<BridgesProgress>(BridgesProgress::NODE_NAME).get();
            return !b || b->all_built();
        });
    }
    if (tree.service<LandmarksProgress>(LandmarksProgress::NODE_NAME)) {
        co_await engine::until([t] {
            auto* l = t->service<LandmarksProgress>(LandmarksProgress::NODE_NAME).get();
            return !l || l->all_placed();
        });
    }
    for (const char* name : {GuidedNetwork::TRAM_NODE, GuidedNetwork::BUS_NODE}) {
        if (!tree.service<GuidedNetwork>(name)) continue;
        co_await engine::until([t, name] {
            auto* n = t->service<GuidedNetwork>(name).get();
            return !n || n->ready_all();
        });
    }
}

}  // namespace game
