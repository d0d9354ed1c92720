/*
 * Checks an escalator's geometry, its shared drawing and the way it carries a walker. Each test
 * turns a small JSON description into an escalator with setup(), which derives the landings, the
 * incline and the collision bodies. The ride tests then tick a character that gives no input, so
 * any travel along the axis comes from the moving treads. The fixture installs a physics world
 * without a renderer; the one test that needs meshes installs a null renderer itself and removes
 * it at the end.
 */
#include "src/decor/escalator.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

using engine::io::Json;
using engine::physics::CharacterBody;
using engine::physics::PhysicsWorld;

// The walker moves by the physics world's own tick, so both advance by the same time in ride().
constexpr float DT = PhysicsWorld::TICK;
constexpr float GRAVITY = 9.8f * 2.0f;

// A 10 m incline rising 5 m northwards, with the default 1.2 m landings.
Json climb(int sens = 1) {
    // The incline is 10 m long and rises 5 m, so it covers sqrt(75), about 8.66 m, in plan. The
    // two 1.2 m landings add 2.4, which puts the top about 11.06 m from the foot.
    const double run = std::sqrt(100.0 - 25.0);
    return Json{{"id", "centre_montant"}, {"foot", {0.0, 0.0}}, {"z_foot", 0.0}, {"top", {0.0, run + 2.4}}, {"z_top", 5.0}, {"sens", sens}};
}

class EscalatorTest : public ::testing::Test {
protected:
    // The world must be installed before a test creates its nodes. Each test's tree is a local,
    // gone before TearDown() removes the world.
    void SetUp() override { engine::World3D::install(nullptr, &physics_); }
    void TearDown() override { engine::World3D::install(nullptr, nullptr); }

    // Ticks a walker who gives no input: on the treads it only falls when off them.
    void ride(CharacterBody& body, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / DT); ++i) {
            glm::vec3 v(0.0f);
            // Speed builds up only while the body is in the air. On the floor the velocity is set
            // to zero, which leaves the treads as the only thing that moves it.
            if (!body.is_on_floor()) v.y = body.velocity().y - GRAVITY * DT;
            body.set_velocity(v);
            body.move_and_slide(DT);
            physics_.step(DT);
        }
    }

    PhysicsWorld physics_;
};

TEST_F(EscalatorTest, SurfaceHeightFollowsTheLandingsAndTheIncline) {
    engine::SceneTree tree;
    auto* e = tree.root()->add(std::make_unique<Escalator>());
    e->setup(climb());
    EXPECT_EQ(e->name(), "Escalator_centre_montant");
    EXPECT_EQ(e->along, glm::vec3(0, 0, -1));  // plan north is −z
    // Half a metre beyond either end there is no surface, which is reported as NaN instead of a
    // height, so callers have to test for it.
    EXPECT_TRUE(std::isnan(e->surface_height(e->foot - e->along * 0.5F)));
    EXPECT_TRUE(std::isnan(e->surface_height(e->top + e->along * 0.5F)));
    EXPECT_NEAR(e->surface_height(e->a), 0.0, 1e-5);
    // A shift of 0.3 m to the side leaves the height at half the rise, 2.5: only the distance
    // along the axis counts.
    EXPECT_NEAR(e->surface_height((e->a + e->b) * 0.5F + glm::vec3(0.3F, 0.0F, 0.0F)), 2.5, 1e-5);
    EXPECT_NEAR(e->surface_height(e->b), 5.0, 1e-5);
    EXPECT_EQ(Escalator::local_point({3.0F, 4.0F}, 2.0), glm::vec3(3, 2, -4));
    // Three treads and one body of six cheeks.
    for (const char* name : {"Pied", "Pente", "Haut"}) EXPECT_NE(e->find_child(name, false), nullptr) << name;
    auto* cheeks = dynamic_cast<engine::StaticBody3D*>(e->find_child("Joues", false));
    ASSERT_NE(cheeks, nullptr);
    EXPECT_EQ(cheeks->shapes().size(), 6U);
}

TEST_F(EscalatorTest, EscalatorsShareOneVisualNodeOfThreeMeshes) {
    // Declared before the tree so that it is destroyed after it, and the nodes never outlive the
    // renderer.
    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::World3D::install(&render, &physics_);
    engine::SceneTree tree;
    auto* up = tree.root()->add(std::make_unique<Escalator>());
    up->setup(climb());
    auto* down = tree.root()->add(std::make_unique<Escalator>());
    Json d = climb(-1);
    d["id"] = "centre_descendant";
    // Moves the second escalator 4 m to the side. The top keeps the plan distance that climb()
    // computed, so both have the same shape.
    d["foot"] = Json::array({4.0, 0.0});
    d["top"] = Json::array({4.0, d["top"][1].get<double>()});
    down->setup(d);
    const Escalator* both[] = {up, down};
    std::unique_ptr<engine::Node3D> visual = Escalator::build_visual(both);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->name(), "EscalatorsRendu");
    ASSERT_EQ(visual->get_children().size(), 3U);
    auto* steps = dynamic_cast<engine::MeshInstance3D*>(visual->find_child("Marches", false));
    ASSERT_NE(steps, nullptr);
    // One quad (two triangles) a segment, three segments, two escalators.
    EXPECT_EQ(steps->mesh()->triangle_count(), 12U);
    EXPECT_NE(visual->find_child("Caisson", false), nullptr);
    EXPECT_NE(visual->find_child("Verre", false), nullptr);
    EXPECT_EQ(steps->cast_shadows(), engine::render::ShadowCasting::off);
    EXPECT_FLOAT_EQ(steps->visibility_range().end, 160.0F);
    EXPECT_EQ(Escalator::build_visual({}), nullptr);
    // The renderer is a local of this test, so it is taken out of the world before it goes out of
    // scope; the physics world stays for TearDown().
    engine::World3D::install(nullptr, &physics_);
}

TEST_F(EscalatorTest, AWalkerWhoStandsStillIsCarriedUpTheIncline) {
    engine::SceneTree tree;
    auto* e = tree.root()->add(std::make_unique<Escalator>());
    e->setup(climb());
    engine::physics::CharacterSettings settings;
    settings.position = e->foot + e->along * 0.5F + glm::vec3(0, Escalator::LIFT, 0);
    settings.floor_snap_length = 0.4f;
    CharacterBody body(physics_, settings);
    // 0.7 m of landing and 10 m of incline at 0.6 m/s: about 17.8 s to the upper landing.
    ride(body, 9.0f);
    EXPECT_GT(body.position().y, 1.5f);
    EXPECT_LT(body.position().y, 3.5f);
    // After 18.5 s the walker has travelled 11.1 m and stands about 0.4 m onto the upper landing,
    // still short of its end, so it is on a moving floor when the checks below run.
    ride(body, 9.5f);
    EXPECT_NEAR(body.position().y, 5.0f + Escalator::LIFT, 0.1f);
    EXPECT_TRUE(body.is_on_floor());
    EXPECT_NEAR(glm::length(body.platform_velocity()), 0.6f, 0.01f);
    // Carried, not walking, and kept on the axis.
    EXPECT_EQ(glm::vec3(body.velocity().x, 0.0f, body.velocity().z), glm::vec3(0.0f));
    EXPECT_NEAR(body.position().x, 0.0f, 0.05f);
}

TEST_F(EscalatorTest, ADownwardEscalatorCarriesFromTheTopToTheFoot) {
    engine::SceneTree tree;
    auto* e = tree.root()->add(std::make_unique<Escalator>());
    e->setup(climb(-1));
    engine::physics::CharacterSettings settings;
    // Starts on the upper landing, 0.5 m in from its end, so the timings of the upward ride hold
    // in reverse.
    settings.position = e->top - e->along * 0.5F + glm::vec3(0, Escalator::LIFT, 0);
    settings.floor_snap_length = 0.4f;
    CharacterBody body(physics_, settings);
    ride(body, 9.0f);
    EXPECT_GT(body.position().y, 1.5f);
    EXPECT_LT(body.position().y, 3.5f);
    ride(body, 9.5f);
    EXPECT_NEAR(body.position().y, Escalator::LIFT, 0.1f) << glm::dot(body.position() - e->foot, e->along);
    // About 0.4 m onto the lower landing leaves 0.8 m to the foot, so the walker must be past the
    // incline and within the landing's 1.2 m.
    EXPECT_LT(glm::dot(body.position() - e->foot, e->along), 1.2f);
}

}  // namespace
}  // namespace game
