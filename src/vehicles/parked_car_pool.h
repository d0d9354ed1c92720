#pragma once
// The parked cars the player's car is claimed from, as the game has them.

namespace engine {
class SceneTree;
}

namespace game {

class ParkedCarPool;

// The parked-car layer of the tree as a pool, or nullptr while the tree has none.
[[nodiscard]] ParkedCarPool* default_parked_car_pool(engine::SceneTree& tree);

}  // namespace game
