#pragma once
// The wait for the world's extras: the bridges and underpasses built, the landmarks placed,
// the tram and bus networks ready. The start road's end, the captures and the scenarios wait
// for it.

#include "engine/core/task.h"

namespace engine {
class SceneTree;
}

namespace game {

// The extra still being built ("ponts", "monuments", "TramNetwork", "BusNetwork"), or nullptr
// once all are (and without a city node). A builder not in the tree is not waited for.
[[nodiscard]] const char* world_extra_building(const engine::SceneTree& tree);
// Ends once every extra of the city node's world is built; at once without a city node. A
// builder that leaves the tree ends its part of the wait.
[[nodiscard]] engine::Task<void> world_extras_built(engine::SceneTree& tree);

}  // namespace game
