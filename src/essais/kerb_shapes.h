#pragma once
// KerbShapes: the low walkable surfaces modelled with the landmarks (the collision shape
// "Surfaces" of every body of group "building_colliders"), switched off for the driving runs so
// that a car launched across a bridge meets no kerb, and switched back exactly as they were.

#include <vector>

#include "engine/core/object.h"
#include "engine/scene3d/collision_shape3d.h"

namespace engine {
class SceneTree;
}

namespace game {

class KerbShapes {
public:
    static constexpr const char* GROUP = "building_colliders";
    static constexpr const char* SHAPE = "Surfaces";

    using List = std::vector<engine::ObjectRef<engine::CollisionShape3D>>;

    // Switches every kerb shape to `on`; the shapes it changed.
    static List set(engine::SceneTree& tree, bool on);
    // Switches the shapes of the list back on (those that still exist) and empties it.
    static void restore(List& list);
};

}  // namespace game
