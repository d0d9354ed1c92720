/*
 * Checks two ways of handling a map tile's nodes: adding prepared nodes to a parent in steps
 * limited by a budget, and cutting one mesh into square chunks. LayerApplyState carries the
 * waiting nodes and the position reached from call to call, so stepping and adding all at once can
 * be mixed on the same state. The boolean answer tells the caller whether to call again.
 */
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/layer_apply.h"
#include "src/systems/tile_chunks.h"

using namespace game;

TEST(LayerApply, AddsAtLeastOneNodePerCallAndAllWithinALargeBudget) {
    engine::Node parent("parent");
    LayerApplyState state;
    for (int i = 0; i < 3; ++i) state.nodes.push_back(std::make_unique<engine::Node>("n" + std::to_string(i)));
    // A budget of 0 still adds one node, so repeated calls come to an end. True means that nodes
    // remain.
    EXPECT_TRUE(LayerApply::add_some(parent, state, 0));
    EXPECT_EQ(parent.child_count(), 1U);
    EXPECT_TRUE(LayerApply::add_some(parent, state, 0));
    EXPECT_EQ(parent.child_count(), 2U);
    // False comes with the call that adds the last node, so it does not mean that nothing was
    // added.
    EXPECT_FALSE(LayerApply::add_some(parent, state, 0));
    EXPECT_EQ(parent.child_count(), 3U);
    EXPECT_EQ(parent.child(2)->name(), "n2");
    EXPECT_FALSE(LayerApply::add_some(parent, state, 0)) << "nothing left: nothing added";
    EXPECT_EQ(parent.child_count(), 3U);

    LayerApplyState many;
    for (int i = 0; i < 50; ++i) many.nodes.push_back(std::make_unique<engine::Node>("m" + std::to_string(i)));
    EXPECT_FALSE(LayerApply::add_some(parent, many, 1'000'000));
    // The parent still holds the first three nodes: 3 + 50 = 53.
    EXPECT_EQ(parent.child_count(), 53U);
}

TEST(LayerApply, ApplyAllStopsAtTheFirstAnswerThatIsNotTrue) {
    struct Steps : AppliedLayer {
        int left = 4;
        int calls = 0;
        bool apply(const std::shared_ptr<void>&) override {
            ++calls;
            // left goes 3, 2, 1, 0, so three calls answer true and the fourth answers false.
            return --left > 0;
        }
    } layer;
    LayerApply::apply_all(layer, nullptr);
    EXPECT_EQ(layer.calls, 4);
}

// The map's way in: one node a step with a budget of 0, and all the steps when asked at once.
TEST(LayerApply, TheMapsApplyStepsThroughATilesNodesOrAddsThemAll) {
    const auto apply = LayerApply::map_apply(0);
    engine::Node tile("tile_3d_0_0");
    LayerApplyState nodes;
    for (const char* name : {"Ground", "Roads", "Buildings", "Collisions"}) nodes.nodes.push_back(std::make_unique<engine::Node>(name));
    EXPECT_TRUE(apply->add_some(tile, nodes));
    EXPECT_EQ(tile.child_count(), 1U);
    // Goes on from the position the single step reached, adding the three nodes left and not the
    // first again.
    apply->add_all(tile, nodes);
    EXPECT_EQ(tile.child_count(), 4U);
    EXPECT_EQ(nodes.i, 4U);
    EXPECT_EQ(tile.child(3)->name(), "Collisions");
    EXPECT_FALSE(apply->add_some(tile, nodes));
}

TEST(TileChunksSplitInPlace, CutsIntoSquaresBesideTheNodeWithoutAGridLimit) {
    engine::Node parent("Rails");
    engine::render::SurfaceArrays a;
    // Triangles whose first corners fall in (-1, 0), (0, 0), (2, 1) for squares of 10 m.
    for (const glm::vec3 p : {glm::vec3(-5, 0, 5), glm::vec3(5, 0, 5), glm::vec3(25, 0, 15), glm::vec3(6, 0, 6)}) {
        // Without an index list, each three positions form a triangle. The last one starts at (6,
        // 6), in the square of (5, 5), so four triangles fill three squares.
        a.positions.insert(a.positions.end(), {p, p + glm::vec3(1, 0, 0), p + glm::vec3(0, 0, 1)});
    }
    auto mesh = std::make_shared<engine::Mesh>();
    // The split needs the arrays kept with the mesh; the plain surface further down lacks them.
    mesh->add_kept_surface(std::make_shared<const engine::render::SurfaceArrays>(a), {}, engine::digest_of(a));
    auto* node = parent.emplace_child<engine::MeshInstance3D>("Voies", mesh);
    TileChunks::split_in_place(*node, 10.0, 300.0f);
    // The node stays but gives up its mesh, since the chunks now hold the same triangles.
    EXPECT_EQ(node->mesh(), nullptr);
    auto* holder = parent.find_child("ChunksVoies");
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->child_count(), 3U);
    uint32_t triangles = 0;
    // Names end in the square's x and z, rounded down: -5 / 10 gives -1, 25 / 10 gives 2.
    for (const char* name : {"Voies_-1_0", "Voies_0_0", "Voies_2_1"}) {
        auto* chunk = dynamic_cast<engine::MeshInstance3D*>(holder->find_child(name));
        ASSERT_NE(chunk, nullptr) << name;
        EXPECT_EQ(chunk->visibility_range().end, 300.0f);
        triangles += chunk->mesh()->digests().at(0).vertex_count / 3;
    }
    EXPECT_EQ(triangles, 4U) << "every triangle once";

    auto plain = std::make_shared<engine::Mesh>();
    plain->add_surface(a);
    auto* whole = parent.emplace_child<engine::MeshInstance3D>("Entier", plain);
    TileChunks::split_in_place(*whole, 10.0, 300.0f);
    EXPECT_EQ(whole->mesh(), plain) << "a mesh without its arrays stays whole";
    EXPECT_EQ(parent.find_child("ChunksEntier"), nullptr);
}
