/*
 * Checks which skeleton SkinBinding::bind gives to skinned meshes, by building small node trees in
 * memory and reading the meshes' skeleton pointers afterwards. The returned number must match the
 * meshes changed, and a second call on the same tree must find nothing left to do.
 */
#include <gtest/gtest.h>

#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/systems/skin_binding.h"

using namespace game;

namespace {

// The empty skin makes the mesh a candidate for binding, while its skeleton is left unset.
engine::MeshInstance3D* skinned(engine::Node& parent, const char* name) {
    auto* m = parent.emplace_child<engine::MeshInstance3D>(name);
    m->set_skin(std::make_shared<engine::Skin>());
    return m;
}

}  // namespace

TEST(SkinBinding, BindsBrokenMeshesToTheNearestSkeletonAboveElseTheFirst) {
    engine::Node3D model("Modele");
    auto* first = model.emplace_child<engine::Skeleton3D>("Squelette");
    auto* armature = model.emplace_child<engine::Node3D>("Armature");
    auto* second = armature->emplace_child<engine::Skeleton3D>("Squelette2");
    engine::MeshInstance3D* inside = skinned(*second, "Corps");         // below the second skeleton
    engine::MeshInstance3D* outside = skinned(*armature, "Cheveux");    // under no skeleton
    engine::MeshInstance3D* kept = skinned(*second, "Tete");
    kept->set_skeleton(first);                                          // already leads to a skeleton
    auto* plain = second->emplace_child<engine::MeshInstance3D>("Objet");  // no skin

    // Counts `inside` and `outside`; `kept` already resolves and `plain` has no skin.
    EXPECT_EQ(SkinBinding::bind(model), 2);
    EXPECT_EQ(inside->skeleton(), second);
    // The second skeleton is a sibling here, not an ancestor, so the model's first one is taken.
    EXPECT_EQ(outside->skeleton(), first);
    EXPECT_EQ(kept->skeleton(), first) << "a working reference is kept even with a nearer skeleton";
    EXPECT_EQ(plain->skeleton(), nullptr);
    EXPECT_EQ(SkinBinding::bind(model), 0) << "nothing left to bind";
}

TEST(SkinBinding, AModelWithoutSkeletonIsLeftAlone) {
    engine::Node3D model("Modele");
    engine::MeshInstance3D* mesh = skinned(model, "Corps");
    EXPECT_EQ(SkinBinding::bind(model), 0);
    EXPECT_EQ(mesh->skeleton(), nullptr);
}
