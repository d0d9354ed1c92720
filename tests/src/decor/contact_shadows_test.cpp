// The contact shadows: when they show and how strong, the shapes under cars and furniture, and
// the node's rebuilds (furniture groups read four a frame, pedestrians capped at 96, the
// switch that hides the shapes but keeps the leaf litter following the camera).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_tree.h"
#include "engine/map/dressing_layers.h"
#include "engine/map/tile_mesher.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "src/decor/contact_shadows.h"
#include "src/decor/leaf_litter.h"
#include "src/decor/tree_feet.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/quay_ladder_group.h"
#include "src/systems/tile_ground_shaper.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

using C = ContactShadows;

// The footprint of a drawn shape: the lengths of its square's two ground axes.
glm::vec2 footprint(const ContactShape& s) { return {glm::length(glm::vec3(s.xform[0])), glm::length(glm::vec3(s.xform[2]))}; }

TEST(ContactShadows, WhenTheyShowAndHowStrong) {
    struct Case {
        const char* preset;
        float range;
    };
    // A preset name that is not known, here "autre", falls back to the 60 m of "moyen".
    for (const Case& c : {Case{"tres_bas", 40}, Case{"mobile", 45}, Case{"bas", 50}, Case{"moyen", 60},
                          Case{"eleve", 70}, Case{"ultra", 80}, Case{"autre", 60}})
        EXPECT_EQ(C::range_for(c.preset), c.range) << c.preset;
    // Ambient occlusion on under a clear sky hides them; a diffuse light of 0.6 shows them.
    EXPECT_FALSE(C::wanted(true, true, 0.0));
    // The arguments are the switch, ambient occlusion and the diffuse light. With occlusion on,
    // 0.5 still hides the shapes and 0.6 shows them; with occlusion off they show at 0.0; the
    // switch off wins over both.
    EXPECT_FALSE(C::wanted(true, true, 0.5));
    EXPECT_TRUE(C::wanted(true, true, 0.6));
    EXPECT_TRUE(C::wanted(true, false, 0.0));
    EXPECT_FALSE(C::wanted(false, false, 1.0));
    // The expected values fit 1 + 0.35 times the diffuse light, with the light capped at 1: 0.6
    // gives 1.21 and 2.0 gives 1.35.
    EXPECT_NEAR(C::boost_for(0.6), 1.21, 1e-9);
    EXPECT_NEAR(C::boost_for(0.0), 1.0, 1e-9);
    EXPECT_NEAR(C::boost_for(2.0), 1.35, 1e-9);
}

TEST(ContactShadows, FurnitureDiscsFromTheirMeshes) {
    struct Case {
        const char* what;
        std::optional<engine::render::Aabb> box;
        float radius;
        float core;
    };
    // The expected radii fit the longer half side plus 0.25 m, capped at 1.4: the bench gives 0.9
    // + 0.25 = 1.15, the bollard 0.05 + 0.25 = 0.3, and the kiosk's 3.25 is cut to 1.4. Without a
    // mesh the radius is 0.5.
    const engine::render::Aabb bench{{-0.3F, 0.0F, -0.9F}, {0.3F, 0.9F, 0.9F}};
    const engine::render::Aabb bollard{{-0.05F, 0.0F, -0.05F}, {0.05F, 1.0F, 0.05F}};
    const engine::render::Aabb kiosk{{-3.0F, 0.0F, -2.0F}, {3.0F, 3.0F, 2.0F}};
    for (const Case& c : {Case{"banc", bench, 1.15F, 0.3F}, Case{"borne", bollard, 0.3F, 0.05F / 0.3F},
                          Case{"kiosque", kiosk, 1.4F, 0.3F}, Case{"sans maillage", std::nullopt, 0.5F, 0.5F}}) {
        const float r = C::furniture_radius(c.box);
        EXPECT_NEAR(r, c.radius, 1e-5F) << c.what;
        // The core share is capped at 0.3, so of these cases only the thin bollard, at 0.05 / 0.3
        // or about 0.17, keeps its own value.
        EXPECT_NEAR(C::core_share(r), std::min(c.core, 0.3F), 1e-5F) << c.what;
    }
}

TEST(ContactShadows, ACarsShapeIsItsBoxWidenedInItsOwnOrientation) {
    const glm::mat4 xform = glm::rotate(glm::translate(glm::mat4(1.0F), {10, 2, 5}), 0.7F, glm::vec3(0, 1, 0));
    // The extra scale of 1.1 must not reach the patch: the footprint stays 2.5 by 5.1 m, as for an
    // unscaled car, while the position and heading are kept.
    const ContactShape s = C::car_shape(glm::scale(xform, glm::vec3(1.1F)), C::DEFAULT_CAR);
    EXPECT_NEAR(footprint(s).x, 2.5F, 1e-4F);
    EXPECT_NEAR(footprint(s).y, 5.1F, 1e-4F);
    const glm::vec3 along = glm::normalize(glm::vec3(s.xform[2]));
    // Both vectors have unit length, so a dot product of 1 means the patch's long axis points the
    // way the car does.
    EXPECT_NEAR(glm::dot(along, glm::vec3(xform[2])), 1.0F, 1e-4F);
    EXPECT_NEAR(s.xform[3].y, 2.0F + C::above_ground(), 1e-5F);
    // Above the highest street surface the map draws over the walkable height (the sidewalk, a
    // kerb above the lifted carriageway), or the ground hides the patch.
    EXPECT_NEAR(C::above_ground() - engine::map::TileMesherSettings{}.road_lift - TileGroundShaper::KERB_HEIGHT, C::LIFT, 1e-5);
    EXPECT_EQ(s.custom, glm::vec4(C::CAR_SHAPE, C::CAR_DARK, 0, 0));
}

TEST(ContactShadows, TheCoverHoldsTheShapesHeights) {
    // The box reaches 65 m from the camera on the ground axes, so 1 ± 65 gives -64 and 66. Its
    // height ignores the camera and takes the shapes' lowest and highest points with 10 m to
    // spare: -2 - 10 = -12 and 3 + 10 = 13.
    const std::vector<ContactShape> shapes = {C::disc({0, 3, 0}, 1, 0, 0.3F), C::disc({5, -2, 5}, 1, 0, 0.3F)};
    const engine::render::Aabb box = C::cover({1, 50, 1}, shapes, 65.0F);
    EXPECT_EQ(box.min, glm::vec3(-64, -12, -64));
    EXPECT_EQ(box.max, glm::vec3(66, 13, 66));
    // With no shapes there are no heights to take, and the box falls back to the camera's height,
    // 50 ± 10.
    const engine::render::Aabb none = C::cover({1, 50, 1}, {}, 65.0F);
    EXPECT_EQ(none.min.y, 40.0F);
    EXPECT_EQ(none.max.y, 60.0F);
}

// Builds the smallest scene the node reads from: a current camera at eye height, and a map
// registered under its name with one tile holding a furniture node. The tests fill the street and
// the groups first, then call start().
class ContactShadowsNode : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        // The litter and the tree feet are kept in static state that outlives a test, so what an
        // earlier test left is dropped before the scene is built.
        LeafLitter::clear();
        TreeFeet::clear();
        camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->make_current();
        camera->set_global_position({0, 1.7F, 0});
        map = tree.root()->emplace_child<engine::Node3D>(MapNode::NAME);
        map->register_as(MapNode::NAME);
        street = map->emplace_child<engine::Node3D>("tile")->emplace_child<engine::Node3D>(engine::map::FURNITURE_NODE);
    }
    void TearDown() override {
        engine::os::UserArgs::set_current({});
        LeafLitter::finish();
        LeafLitter::clear();
        NullRendererTest::TearDown();
    }
    // Runs one frame after adding the node, so the counts read after start() already include a
    // first rebuild when the shapes are shown.
    ContactShadows* start() {
        auto* node = tree.root()->emplace_child<ContactShadows>();
        node->set_ssao(false);  // shown under the clear sky of the tests
        tree.iteration(1.0 / 60.0);
        return node;
    }
    // The triangles the camera's frame draws.
    [[nodiscard]] uint64_t drawn_triangles() {
        tree.iteration(1.0 / 60.0);
        server->draw();
        return server->viewport_get_stats(server->main_viewport()).visible.primitives;
    }
    // Adds a group of count instances set 1 m apart along x. The name matters: groups ending in
    // "_lod0" are read as furniture, and "_lod1" ones are not.
    void add_group(const std::string& name, glm::vec3 at, int count) {
        std::vector<LadderInstance> instances;
        for (int i = 0; i < count; ++i)
            instances.push_back({glm::translate(glm::mat4(1.0F), {static_cast<float>(i), 0.0F, 0.0F}), glm::vec4(0.0F)});
        auto* group = street->emplace_child<QuayLadderGroup>(name, LadderGroupSettings{}, std::move(instances));
        group->set_global_position(at);
    }

    engine::SceneTree tree;
    engine::Camera3D* camera = nullptr;
    engine::Node3D* map = nullptr;
    engine::Node3D* street = nullptr;
};

TEST_F(ContactShadowsNode, CarsOfUnknownModelsTakeTheDefaultBox) {
    ContactShadows* node = start();
    // Each car carries an index into the sizes. The list has one entry, so index 7 falls outside
    // it and takes the default box, and the car at 200 m is beyond every preset's range.
    const std::vector<ContactCar> cars = {{glm::translate(glm::mat4(1.0F), {3, 0, 3}), 0},
                                          {glm::translate(glm::mat4(1.0F), {-3, 0, 3}), 7},
                                          {glm::translate(glm::mat4(1.0F), {200, 0, 0}), 0}};
    const std::vector<glm::vec3> sizes = {{1.7F, 1.4F, 3.9F}};
    node->set_cars(cars, sizes);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->counts().cars, 2);
    ASSERT_EQ(node->static_count(), 2U);
    // The box is widened by 0.7 m across and 0.9 m along: 1.7 and 3.9 become 2.4 and 4.8. The
    // second car shows the default's 2.5 by 5.1.
    EXPECT_NEAR(footprint(node->shapes()[0]).x, 2.4F, 1e-4F);
    EXPECT_NEAR(footprint(node->shapes()[0]).y, 4.8F, 1e-4F);
    EXPECT_NEAR(footprint(node->shapes()[1]).x, 2.5F, 1e-4F);
    EXPECT_NEAR(footprint(node->shapes()[1]).y, 5.1F, 1e-4F);
    // The renderer draws the two squares, and nothing once the switch is off.
    EXPECT_EQ(drawn_triangles(), 4U);
    node->set_enabled(false);
    EXPECT_EQ(drawn_triangles(), 0U);
}

TEST_F(ContactShadowsNode, FurnitureGroupsAreReadFourAFrame) {
    // Ten groups of two, all within 30 m of the camera and so inside even the shortest range. Four
    // groups a frame give 8, then 16, then the last two groups bring 20.
    for (int i = 0; i < 10; ++i) add_group("banc_lod0", {static_cast<float>(i) * 3.0F, 0, 10}, 2);
    add_group("banc_lod1", {0, 0, 12}, 2);  // the far level is not read
    ContactShadows* node = start();
    EXPECT_EQ(node->counts().furniture, 8);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->counts().furniture, 16);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->counts().furniture, 20);
    // Taken once every group has been read, since until then each frame rebuilds to add the next
    // four.
    const int rebuilds = node->rebuilds();
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->rebuilds(), rebuilds);  // complete: no rebuild until the camera moves
    // A mesh-less group's disc of 0.5 m, its core share 0.5 clamped to 0.3.
    const ContactShape& s = node->shapes()[0];
    EXPECT_NEAR(footprint(s).x, 1.0F, 1e-5F);
    EXPECT_NEAR(s.custom.x, 0.3F, 1e-6F);
    EXPECT_NEAR(s.custom.y, C::FURNITURE_DARK, 1e-6F);
    // A move of 4.1 m is far enough from the last centre to cause exactly one more rebuild.
    camera->set_global_position({4.1F, 1.7F, 0});
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->rebuilds(), rebuilds + 1);
}

TEST_F(ContactShadowsNode, AtMostNinetySixPedestrians) {
    // Rows of twenty, with x from -10 to 9. The first pedestrian is hidden, which leaves 109
    // visible ones nearby for the cap to cut to 96.
    for (int i = 0; i < 110; ++i) {
        auto* npc = tree.root()->emplace_child<engine::Node3D>("npc");
        npc->add_to_group(C::PEDESTRIAN_GROUP);
        npc->set_global_position({static_cast<float>(i % 20) - 10.0F, 0.0F, static_cast<float>(i / 20) * 2.0F});
        if (i == 0) npc->set_visible(false);
    }
    auto* far = tree.root()->emplace_child<engine::Node3D>("npc");
    far->add_to_group(C::PEDESTRIAN_GROUP);
    far->set_global_position({500, 0, 0});
    ContactShadows* node = start();
    EXPECT_EQ(node->counts().npcs, 96);
    // The shapes of cars and furniture come first and the pedestrians follow, so static_count() is
    // the index of the first pedestrian. With the hidden one at x = -10 skipped, that is the one
    // at -9.
    ASSERT_EQ(node->shapes().size(), node->static_count() + 96);
    // The first visible one of the list comes first.
    EXPECT_NEAR(node->shapes()[node->static_count()].xform[3].x, -9.0F, 1e-5F);
    EXPECT_NEAR(footprint(node->shapes()[node->static_count()]).x, 2.0F * C::NPC_RADIUS, 1e-5F);
}

TEST_F(ContactShadowsNode, SwitchedOffTheShapesHideButTheLeavesFollow) {
    // The flag has to be in place before start(), because the node takes its initial switch state
    // from the arguments.
    engine::os::UserArgs::set_current(engine::os::UserArgs({std::string(C::OFF_FLAG)}));
    add_group("banc_lod0", {0, 0, 5}, 3);
    ContactShadows* node = start();
    EXPECT_FALSE(node->enabled());
    EXPECT_FALSE(node->is_visible());
    // The frame in start() built no shapes, yet the leaf litter was built: the litter does not
    // depend on the switch.
    EXPECT_EQ(node->rebuilds(), 0);
    EXPECT_GT(LeafLitter::builds(), 0);
    node->set_enabled(true);
    tree.iteration(1.0 / 60.0);
    EXPECT_TRUE(node->is_visible());
    EXPECT_EQ(node->counts().furniture, 3);
}

}  // namespace
}  // namespace game
