#pragma once
// MapNode: the well-known node "Map", the map streaming component under "Nantes". Its contract
// is the engine's MapStreamer; this names it and finds it through the tree's registry.

#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"

namespace game {

struct MapNode {
    static constexpr const char* NAME = "Map";

    // The map of the tree, or an empty handle.
    [[nodiscard]] static engine::ObjectRef<engine::map::MapStreamer> of(const engine::SceneTree& tree) {
        return tree.service<engine::map::MapStreamer>(NAME);
    }
};

}  // namespace game
