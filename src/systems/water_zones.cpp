/*
 * Owns the shared water map, filled from two data files or handed in ready, and registers itself
 * as a service so that find can reach it.
 */
#include "src/systems/water_zones.h"

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"

namespace game {

WaterZones::WaterZones() : Node(std::string(NODE_NAME)), map_(std::make_shared<WaterMap>()) {
    register_as(NODE_NAME);
    const auto water = engine::os::Folders::data_path(WATER_FILE);
    const auto mask = engine::os::Folders::data_path(MASK_FILE);
    // Both files are needed; with either missing the map stays unloaded.
    if (water && mask) map_->load(*water, *mask);
}

WaterZones::WaterZones(std::shared_ptr<WaterMap> map) : Node(std::string(NODE_NAME)), map_(std::move(map)) {
    register_as(NODE_NAME);
    // map() dereferences map_ unchecked, so it must never be null.
    if (!map_) map_ = std::make_shared<WaterMap>();
}

WaterZones* WaterZones::find(const engine::SceneTree& tree) {
    return tree.service<WaterZones>(NODE_NAME).get();
}

}  // namespace game
