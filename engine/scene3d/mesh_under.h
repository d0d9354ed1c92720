#pragma once
// The first mesh node at or below a node, depth first: how a part of an instantiated model is
// picked out by the name of the node holding it.

#include "engine/scene3d/mesh_instance3d.h"

namespace engine {

[[nodiscard]] inline const MeshInstance3D* mesh_under(const Node* node) {
    if (!node) return nullptr;
    if (const auto* m = dynamic_cast<const MeshInstance3D*>(node)) return m;
    for (const auto& child : node->get_children()) {
        if (const MeshInstance3D* m = mesh_under(child.get())) return m;
    }
    return nullptr;
}

}  // namespace engine
