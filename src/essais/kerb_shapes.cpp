/*
 * Switches kerb collision shapes in bulk, with set() returning the list that restore() needs to
 * undo a switch-off.
 */
#include "src/essais/kerb_shapes.h"

#include "engine/core/scene_tree.h"

namespace game {

KerbShapes::List KerbShapes::set(engine::SceneTree& tree, bool on) {
    List changed;
    tree.for_each_in_group<engine::Node>(GROUP, [&](engine::Node& body) {
        auto* shape = dynamic_cast<engine::CollisionShape3D*>(body.find_child(SHAPE));
        // Shapes already in the wanted state stay unlisted, so restore() does not enable one that
        // was off beforehand.
        if (!shape || shape->is_disabled() == !on) return;
        shape->set_disabled(!on);
        changed.emplace_back(shape);
    });
    return changed;
}

void KerbShapes::restore(List& list) {
    for (const auto& shape : list) {
        if (shape) shape->set_disabled(false);
    }
    list.clear();
}

}  // namespace game
