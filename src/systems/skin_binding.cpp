/*
 * Gives the skinned meshes of a model a skeleton from the same model. bind gathers all skeletons
 * and meshes below the root, then attaches each mesh that has a skin but no skeleton yet and
 * returns how many it attached.
 */
#include "src/systems/skin_binding.h"

#include <vector>

#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"

namespace game {

namespace {

// A parent is listed before its descendants, which decides what skeletons.front() is.
void collect(engine::Node& node, std::vector<engine::Skeleton3D*>& skeletons, std::vector<engine::MeshInstance3D*>& meshes) {
    for (size_t i = 0; i < node.child_count(); ++i) {
        engine::Node* child = node.child(i);
        if (auto* s = dynamic_cast<engine::Skeleton3D*>(child)) skeletons.push_back(s);
        if (auto* m = dynamic_cast<engine::MeshInstance3D*>(child)) meshes.push_back(m);
        collect(*child, skeletons, meshes);
    }
}

}  // namespace

int SkinBinding::bind(engine::Node& model) {
    std::vector<engine::Skeleton3D*> skeletons;
    std::vector<engine::MeshInstance3D*> meshes;
    collect(model, skeletons, meshes);
    if (skeletons.empty()) return 0;
    int bound = 0;
    for (engine::MeshInstance3D* mesh : meshes) {
        if (!mesh->skin() || mesh->skeleton()) continue;
        engine::Skeleton3D* found = nullptr;
        // The root is tested before the walk stops, so a skeleton above the model is never picked.
        for (engine::Node* p = mesh->parent(); p && !found; p = p->parent()) {
            found = dynamic_cast<engine::Skeleton3D*>(p);
            if (p == &model) break;
        }
        // A mesh with no skeleton among its ancestors, such as a sibling, takes the first one
        // gathered.
        mesh->set_skeleton(found ? found : skeletons.front());
        ++bound;
    }
    return bound;
}

}  // namespace game
