/*
 * Checks how QuayLadderView turns a list of quay ladders into drawn groups, one for each map cell
 * and level of detail. The fixture installs a null renderer, which still answers questions about
 * meshes, so sizes and settings can be checked without a window. Tests that need the ladder model
 * first switch to the demo data folder; the one on the missing model stays in the fixture's own.
 * The model cache is shared between views, so it is cleared on both sides of a test.
 */
#include "src/systems/quay_ladder_view.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/quay_ladder_group.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

// The normal points to +z. `top` is the quay's height and `level` the water's, both as world
// heights, so the water lies level - top from the ladder's origin.
QuayAccess ladder_at(glm::dvec3 point, double top, double level) {
    return {QuayAccess::Kind::LADDER, point, {0.0, 0.0, 1.0}, top, level, {}};
}

// A null renderer, and the demo data folder where the generator wrote the ladder model.
class QuayLadderViewTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        engine::World3D::install(&render_, nullptr);
        // Cleared once the new renderer is in place, so no mesh made with an earlier test's
        // renderer is found in the cache.
        QuayLadderView::clear_cache();
    }
    void TearDown() override {
        // The cache outlives the fixture but render_ does not, so the meshes are let go while
        // their renderer is still installed.
        QuayLadderView::clear_cache();
        engine::World3D::install(nullptr, nullptr);
        DataFolderTest::TearDown();
    }
    void use_demo_data() {
        engine::os::UserArgs::set_current(engine::os::UserArgs({std::string("--data-dir=") + BRUMALINE_DATA_DIR}));
        // Reset after the arguments are set, so that a later folder lookup goes by the new
        // --data-dir.
        engine::os::Folders::reset();
        if (!std::filesystem::exists(std::filesystem::path(BRUMALINE_DATA_DIR) / QuayLadderView::MODEL)) {
            GTEST_SKIP() << "the demo data has no ladder model: run the generator";
        }
    }

    engine::render::RenderServer render_{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
};

TEST_F(QuayLadderViewTest, GeneratedModelHasThreeLevelsToTheLaddersMeasures) {
    use_demo_data();
    const auto& levels = QuayLadderView::meshes();
    ASSERT_EQ(levels.size(), 3u);
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        // In the model's own space y = 0 is the quay top, +z points out over the water and -z back
        // over the quay.
        const engine::render::Aabb box = render_.mesh_get_aabb(levels[i]->id());
        EXPECT_NEAR(box.min.y, -QuayLadderView::LENGTH_BELOW, 0.05);
        // Only an upper limit for all three levels, as a coarser one may leave out the tall parts;
        // the finest must reach the full height, which is checked at the end.
        EXPECT_LE(box.max.y, QuayLadderView::CROSS_HEIGHT + 0.01);
        EXPECT_NEAR(box.max.x, QuayLadderView::HALF_WIDTH, 0.04);
        EXPECT_NEAR(box.min.x, -QuayLadderView::HALF_WIDTH, 0.04);
        EXPECT_NEAR(box.max.z, QuayLadderView::OFF_WALL, 0.04);
        EXPECT_GE(box.min.z, -QuayLadderView::CROSS_BACK - 0.01);
    }
    EXPECT_GT(levels[0]->triangle_count(), levels[1]->triangle_count());
    EXPECT_GT(levels[1]->triangle_count(), levels[2]->triangle_count());
    EXPECT_NEAR(render_.mesh_get_aabb(levels[0]->id()).max.y, QuayLadderView::CROSS_HEIGHT, 0.01);  // the hand rails
}

TEST_F(QuayLadderViewTest, LaddersGroupByCellWithTheWaterHeightPerInstance) {
    use_demo_data();
    QuayLadderView view;
    // 10 m apart across the border x = 80; the second cell holds two ladders.
    view.build(std::vector<QuayAccess>{ladder_at({75.0, 5.0, 10.0}, 5.0, 3.0), ladder_at({85.0, 6.0, 10.0}, 6.0, 3.0),
                                       ladder_at({150.0, 6.5, 70.0}, 6.5, 3.0)});
    // Two cells with three levels each.
    ASSERT_EQ(view.child_count(), 6u);
    // The name holds the cell's column and row: cells are 80 m wide, so x = 75 falls in column 0,
    // and 85 and 150 both in column 1. The cast gives null for a missing child as well as for one
    // of another type.
    const auto* first = dynamic_cast<const QuayLadderGroup*>(view.find_child("Echelles_0_0_LOD0"));
    const auto* second = dynamic_cast<const QuayLadderGroup*>(view.find_child("Echelles_1_0_LOD2"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->instances().size(), 1u);
    ASSERT_EQ(second->instances().size(), 2u);
    // Water height as seen from the ladder's own top: 3 - 5 = -2. The second group sits at 6 m,
    // yet its ladder at 6.5 m gets 3 - 6.5 = -3.5.
    EXPECT_FLOAT_EQ(first->instances()[0].custom.x, -2.0f);
    EXPECT_FLOAT_EQ(second->instances()[1].custom.x, -3.5f);
    // A group stands at the centre of its cell, 40 m in from either border.
    EXPECT_EQ(first->transform().origin, glm::vec3(40.0f, 5.0f, 40.0f));
    EXPECT_EQ(second->transform().origin, glm::vec3(120.0f, 6.0f, 40.0f));  // the height of the cell's first ladder
    // Instances are placed relative to the group: 75 - 40 = 35 and 10 - 40 = -30. In the other
    // cell, 150 - 120 = 30 and 6.5 - 6 = 0.5.
    EXPECT_EQ(glm::vec3(first->instances()[0].transform[3]), glm::vec3(35.0f, 0.0f, -30.0f));
    EXPECT_EQ(glm::vec3(second->instances()[1].transform[3]), glm::vec3(30.0f, 0.5f, 30.0f));
    struct Level {
        const char* name;
        float begin, end;
        engine::render::ShadowCasting shadows;
    };
    // The ranges meet end to end, so a level takes over where the one before stops, with the 2 m
    // margins around each limit. Only the nearest level casts shadows.
    for (const Level& l : {Level{"Echelles_1_0_LOD0", 0.0f, 28.0f, engine::render::ShadowCasting::on},
                           Level{"Echelles_1_0_LOD1", 28.0f, 90.0f, engine::render::ShadowCasting::off},
                           Level{"Echelles_1_0_LOD2", 90.0f, 380.0f, engine::render::ShadowCasting::off}}) {
        SCOPED_TRACE(l.name);
        const auto* g = dynamic_cast<const QuayLadderGroup*>(view.find_child(l.name));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->settings().range.begin, l.begin);
        EXPECT_EQ(g->settings().range.end, l.end);
        EXPECT_EQ(g->settings().range.begin_margin, 2.0f);
        EXPECT_EQ(g->settings().range.end_margin, 2.0f);
        EXPECT_EQ(g->settings().shadows, l.shadows);
        EXPECT_EQ(g->settings().material, QuayLadderView::material());
    }
    view.build(std::vector<QuayAccess>{ladder_at({10.0, 5.0, 10.0}, 5.0, 3.0)});
    EXPECT_EQ(view.child_count(), 3u);  // a new list replaces every group
}

TEST_F(QuayLadderViewTest, FrameAndRungs) {
    QuayAccess l = ladder_at({1.0, 5.0, 2.0}, 5.0, 3.0);
    l.normal = {0.0, 0.3, -2.0};  // the vertical part is dropped
    const engine::Transform3D t = QuayLadderView::ladder_transform(l);
    EXPECT_EQ(t.origin, glm::vec3(1.0f, 5.0f, 2.0f));
    // The z axis is the normal without its vertical part, brought to length 1. With y up, x is y ×
    // z = (-1, 0, 0), which keeps the frame right-handed.
    EXPECT_EQ(t.basis[2], glm::vec3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(t.basis[1], glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(t.basis[0], glm::vec3(-1.0f, 0.0f, 0.0f));
    // Heights count down from the quay top: the first rung is 0.15 m below it and the rest follow
    // every 0.3 m, so rung 3 is at -0.15 - 0.9 = -1.05.
    EXPECT_DOUBLE_EQ(QuayLadderView::rung_height(0), -0.15);
    EXPECT_DOUBLE_EQ(QuayLadderView::rung_height(3), -1.05);
}

// The demo data is not asked for here, so the model is not found. The cache cleared in SetUp
// matters too: meshes loaded by another test would hide the absence.
TEST_F(QuayLadderViewTest, MissingModelWarnsAndDrawsNothing) {
    QuayLadderView view;
    view.build(std::vector<QuayAccess>{ladder_at({75.0, 5.0, 10.0}, 5.0, 3.0)});
    EXPECT_EQ(view.child_count(), 0u);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "QuayLadderView : modèle absent (assets/models/furniture/echelle_quai/echelle_quai.glb)");
}

TEST_F(QuayLadderViewTest, EnsureMakesOneViewUnderTheCurrentScene) {
    engine::SceneTree tree;
    // Without a current scene there is nothing to hang the view on, so none is made.
    EXPECT_EQ(QuayLadderView::ensure(tree), nullptr);
    auto* scene = tree.root()->emplace_child<engine::Node3D>("Main");
    tree.set_current_scene(scene);
    QuayLadderView* view = QuayLadderView::ensure(tree);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), scene);
    EXPECT_EQ(view->name(), "QuayLadders");
    // A second call finds the existing view and adds no other child.
    EXPECT_EQ(QuayLadderView::ensure(tree), view);
    EXPECT_EQ(scene->child_count(), 1u);
}

}  // namespace
}  // namespace game
