#include "src/scenes/world/world_extras.h"

#include "engine/core/scene_tree.h"
#include "src/scenes/world/map_config.h"
#include "src/systems/contracts/bridges_progress.h"
#include "src/systems/contracts/landmarks_progress.h"
#include "src/tram/contracts/guided_network.h"

namespace game {

const char* world_extra_building(const engine::SceneTree& tree) {
    if (!tree.registered(MapConfig::NODE_NAME)) return nullptr;
    if (const auto* b = tree.service<BridgesProgress>(BridgesProgress::NODE_NAME).get(); b && !b->all_built()) return "ponts";
    if (const auto* l = tree.service<LandmarksProgress>(LandmarksProgress::NODE_NAME).get(); l && !l->all_placed()) return "monuments";
    for (const char* name : {GuidedNetwork::TRAM_NODE, GuidedNetwork::BUS_NODE}) {
        if (const auto* n = tree.service<GuidedNetwork>(name).get(); n && !n->ready_all()) return name;
    }
    return nullptr;
}

engine::Task<void> world_extras_built(engine::SceneTree& tree) {
    // Without the city node there is no world to wait for.
    if (!tree.registered(MapConfig::NODE_NAME)) co_return;
    // The builders are read again at every frame: a builder that leaves ends its wait.
    const engine::SceneTree* t = &tree;
    co_await engine::until([t] { return world_extra_building(*t) == nullptr; });
}

}  // namespace game
