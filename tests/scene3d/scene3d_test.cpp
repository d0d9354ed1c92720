#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/particles_collision3d.h"
#include "engine/scene3d/spring_arm3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"

using namespace engine;

namespace {

// A null renderer and a physics world installed for the test's lifetime.
class Scene3DTest : public ::testing::Test {
protected:
    Scene3DTest() : render_(render::RenderServerSettings{.backend = render::BackendChoice::null}) {
        World3D::install(&render_, &physics_);
    }
    ~Scene3DTest() override { World3D::install(nullptr, nullptr); }

    render::RenderServer render_;
    physics::PhysicsWorld physics_;
    SceneTree tree_;
};

render::SurfaceArrays quad() {
    render::SurfaceArrays a;
    a.positions = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
    a.indices = {0, 1, 2, 0, 2, 3};
    return a;
}

std::optional<physics::RayHit> ray_down(const physics::PhysicsWorld& w, float x, float z) {
    return w.cast_ray(physics::RayQuery{{x, 50, z}, {x, -50, z}, {}});
}

}  // namespace

TEST_F(Scene3DTest, GlobalTransformsFollowAncestorsThroughPlainNodes) {
    auto* a = tree_.root()->emplace_child<Node3D>("A");
    auto* plain = a->emplace_child<Node>("Plain");
    auto* b = plain->add(std::make_unique<Node3D>("B"));
    a->set_position({10, 0, 0});
    b->set_position({0, 2, 0});
    EXPECT_EQ(b->global_position(), glm::vec3(10, 2, 0));
    Transform3D turn;
    turn.basis = glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0)));
    turn.origin = {10, 0, 0};
    a->set_transform(turn);
    b->set_position({1, 0, 0});
    const glm::vec3 p = b->global_position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.z, -1, 1e-5);  // +x turned 90° about y points to -z
    b->set_global_position({0, 0, 0});
    EXPECT_NEAR(glm::length(b->global_position()), 0, 1e-5);
}

TEST_F(Scene3DTest, MeshInstancesAreDrawnWhileVisibleInTheTree) {
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface(quad());
    auto* cam = tree_.root()->emplace_child<Camera3D>("Cam");
    cam->set_transform(Transform3D::looking_at({0, 5, 5}, {0, 0, 0}));
    auto* group = tree_.root()->emplace_child<Node3D>("Group");
    group->emplace_child<MeshInstance3D>("A", mesh);
    group->emplace_child<MeshInstance3D>("B", mesh)->set_position({0.5f, 0, 0});
    render_.draw();
    EXPECT_EQ(render_.viewport_get_stats(render_.main_viewport()).visible.objects, 2u);
    group->set_visible(false);
    render_.draw();
    EXPECT_EQ(render_.viewport_get_stats(render_.main_viewport()).visible.objects, 0u);
    group->set_visible(true);
    tree_.root()->remove_child(group).reset();
    render_.draw();
    EXPECT_EQ(render_.viewport_get_stats(render_.main_viewport()).visible.objects, 0u) << "freed instances leave the renderer";
}

TEST_F(Scene3DTest, CameraCullMaskValuesHideTheLayersOfMeshNodes) {
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface(quad());
    auto* cam = tree_.root()->emplace_child<Camera3D>("Cam");
    cam->set_transform(Transform3D::looking_at({0, 5, 5}, {0, 0, 0}));
    cam->make_current();
    tree_.root()->emplace_child<MeshInstance3D>("Ground", mesh);
    // Layers set before the node enters the tree reach the renderer when it does.
    auto bed = std::make_unique<MeshInstance3D>("Bed", mesh);
    bed->set_layers(render::render_layer_bit(20));
    MeshInstance3D* placed = tree_.root()->add(std::move(bed));
    const auto drawn = [&] {
        render_.draw();
        return render_.viewport_get_stats(render_.main_viewport()).visible.objects;
    };
    EXPECT_TRUE(cam->cull_mask_value(20));
    EXPECT_EQ(drawn(), 2u);
    cam->set_cull_mask_value(20, false);
    EXPECT_FALSE(cam->cull_mask_value(20));
    EXPECT_TRUE(cam->cull_mask_value(1)) << "only the named layer changes";
    EXPECT_EQ(drawn(), 1u);
    placed->set_layers(render::render_layer_bit(20) | render::render_layer_bit(2));
    EXPECT_EQ(drawn(), 2u);
    cam->set_cull_mask_value(20, true);
    cam->set_cull_mask_value(21, false);  // no such layer: nothing changes
    EXPECT_EQ(cam->settings().cull_mask, render::ALL_RENDER_LAYERS);
}

TEST_F(Scene3DTest, StaticBodyShapesCollideUntilDisabledAndMoveWithTheNode) {
    auto body = std::make_unique<StaticBody3D>("Tile");
    auto* ground = body->emplace_child<CollisionShape3D>("Ground", physics::Shape::box({5, 0.5f, 5}));
    body->emplace_child<CollisionShape3D>("Building_1", physics::Shape::box({1, 5, 1}))->set_position({3, 5, 3});
    auto* b = tree_.root()->add(std::move(body));
    ASSERT_EQ(b->shapes().size(), 2u);
    auto hit = ray_down(physics_, 3, 3);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 10, 1e-3);  // the building's roof
    b->shapes()[1]->set_disabled(true);
    hit = ray_down(physics_, 3, 3);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 0.5, 1e-3);  // the ground under it
    ground->set_disabled(true);
    EXPECT_FALSE(ray_down(physics_, 3, 3));
    ground->set_disabled(false);
    b->set_position({100, 0, 0});
    EXPECT_FALSE(ray_down(physics_, 3, 3));
    EXPECT_TRUE(ray_down(physics_, 100, 0));
    tree_.root()->remove_child(b).reset();
    EXPECT_EQ(physics_.body_count(), 0);
}

TEST_F(Scene3DTest, ShapesThatLeaveTheirBodyAndRebuildsStaySound) {
    auto* b = tree_.root()->add(std::make_unique<StaticBody3D>("Tile"));
    auto* keep = b->emplace_child<CollisionShape3D>("Ground", physics::Shape::box({5, 0.5f, 5}));
    b->rebuild();
    b->rebuild();
    EXPECT_EQ(physics_.body_count(), 1) << "a rebuild replaces the body";
    auto* gone = b->emplace_child<CollisionShape3D>("Building_1", physics::Shape::box({1, 5, 1}));
    gone->set_position({3, 5, 3});
    b->rebuild();
    ASSERT_TRUE(ray_down(physics_, 3, 3));
    EXPECT_NEAR(ray_down(physics_, 3, 3)->point.y, 10, 1e-3);
    b->remove_child(gone).reset();
    EXPECT_EQ(b->shapes()[1], nullptr);
    EXPECT_NEAR(ray_down(physics_, 3, 3)->point.y, 0.5, 1e-3) << "the removed shape no longer collides";
    b->rebuild();
    EXPECT_EQ(b->shapes().size(), 1u);
    EXPECT_EQ(b->shapes()[0], keep);
}

TEST_F(Scene3DTest, AMovedSubtreeTakesItsNewParentsPlace) {
    auto a = std::make_unique<Node3D>("A");
    a->set_position({10, 0, 0});
    auto b = std::make_unique<Node3D>("B");
    b->set_position({1, 0, 0});
    auto c = std::make_unique<Node3D>("C");
    Node3D* child = c->add(std::make_unique<Node3D>("Child"));
    EXPECT_EQ(child->global_position(), glm::vec3(0, 0, 0));
    b->add_child(c->remove_child(child));
    EXPECT_EQ(child->global_position(), glm::vec3(1, 0, 0));
    Node3D* moved = a->add(std::move(b));
    EXPECT_EQ(child->global_position(), glm::vec3(11, 0, 0)) << "outside any tree too";
    (void)moved;
}

// A camera boom against walls, as the player's camera meets them: whatever the wall (a solid
// box or a building's triangle faces), however the arm meets it and however close behind the
// pivot it stands, the camera stays on the pivot's side, clear of the wall, with nothing
// between it and the pivot it looks at.
TEST_F(Scene3DTest, SpringArmKeepsTheCameraOnThePivotsSideOfAWall) {
    const struct {
        const char* name;
        bool mesh;          // a triangle-mesh wall, else a box
        float distance;     // m from the pivot to the wall's face, along the wall's normal
        float angle;        // degrees between the arm and the wall's normal
    } cases[] = {
        {"box, head-on, 2 m", false, 2.0f, 0.0f},
        {"box, 50 degrees, 1 m", false, 1.0f, 50.0f},
        {"box, just behind", false, 0.32f, 0.0f},
        {"faces, head-on, 2 m", true, 2.0f, 0.0f},
        {"faces, 70 degrees, 0.5 m", true, 0.5f, 70.0f},
        {"faces, just behind", true, 0.32f, 20.0f},
    };
    for (const auto& c : cases) {
        // The wall's face lies in the plane z = distance, the wall behind it up to 0.4 m deeper.
        physics::BodySettings wall;
        physics::ShapePart part;
        if (c.mesh) {
            auto faces = std::make_shared<physics::TriangleMesh>();
            faces->vertices = {{-20, -5, c.distance}, {20, -5, c.distance}, {20, 10, c.distance}, {-20, 10, c.distance}};
            faces->indices = {0, 1, 2, 0, 2, 3};
            part.shape = physics::Shape::triangle_mesh(faces);
        } else {
            part.shape = physics::Shape::box({20, 8, 0.2f});
            part.local.position = {0, 2, c.distance + 0.2f};
        }
        wall.shapes.push_back(part);
        const physics::BodyHandle body = physics_.create_body(wall);
        auto* pivot = tree_.root()->emplace_child<Node3D>("Pivot");
        pivot->set_position({0, 1.5f, 0});
        auto* arm = pivot->emplace_child<SpringArm3D>("Arm", SpringArmSettings{});
        arm->set_transform({glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(c.angle), glm::vec3(0, 1, 0))), glm::vec3(0)});
        auto* camera = arm->emplace_child<Camera3D>("Camera");
        arm->update_arm();
        const glm::vec3 eye = camera->global_position();
        const glm::vec3 centre = pivot->global_position();
        EXPECT_LT(eye.z, c.distance - SpringArmSettings{}.radius + 1e-3f) << c.name << ": camera at z " << eye.z;
        EXPECT_GE(arm->hit_length(), 0.0f) << c.name;
        const auto blocked = physics_.cast_ray(physics::RayQuery{eye, centre, {}});
        EXPECT_FALSE(blocked.has_value()) << c.name << ": the wall stands between the camera and the pivot";
        tree_.root()->remove_child(pivot).reset();
        physics_.remove_body(body);
    }
}

// The player pressed into a building's corner and turning on the spot: whatever way the arm
// swings, inside a corner between two walls or around the outer corner of a block, the camera
// stays on the pivot's side of every face and nothing stands between it and the pivot.
TEST_F(Scene3DTest, SpringArmTurningInACornerNeverLooksThroughAWall) {
    const SpringArmSettings arm_settings{};
    // The pivot 0.4 m from the faces it touches, as the player's body holds it.
    constexpr float NEAR = 0.4f;
    struct Box {
        glm::vec3 half, centre;
    };
    const struct {
        const char* name;
        std::vector<Box> walls;
    } corners[] = {
        // Two walls meeting ahead and to the right: faces at z = 0.4 and x = 0.4.
        {"coin rentrant", {{{6, 5, 0.2f}, {0, 5, NEAR + 0.2f}}, {{0.2f, 5, 6}, {NEAR + 0.2f, 5, 0}}}},
        // A block whose corner edge stands 0.4 m ahead and to the right, diagonally.
        {"coin saillant", {{{4, 5, 4}, {NEAR + 4, 5, NEAR + 4}}}},
    };
    for (const auto& corner : corners) {
        std::vector<physics::BodyHandle> bodies;
        for (const Box& b : corner.walls) {
            physics::BodySettings wall;
            physics::ShapePart part;
            part.shape = physics::Shape::box(b.half);
            part.local.position = b.centre;
            wall.shapes.push_back(part);
            bodies.push_back(physics_.create_body(wall));
        }
        auto* pivot = tree_.root()->emplace_child<Node3D>("Pivot");
        pivot->set_position({0, 1.5f, 0});
        auto* arm = pivot->emplace_child<SpringArm3D>("Arm", arm_settings);
        auto* camera = arm->emplace_child<Camera3D>("Camera");
        for (int deg = 0; deg < 360; deg += 10) {
            // The arm hangs behind the player, tilted 15° up as on foot.
            const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(static_cast<float>(deg)), glm::vec3(0, 1, 0)) *
                                   glm::rotate(glm::mat4(1.0f), glm::radians(-15.0f), glm::vec3(1, 0, 0));
            arm->set_transform({glm::mat3(turn), glm::vec3(0)});
            arm->update_arm();
            const glm::vec3 eye = camera->global_position();
            const glm::vec3 centre = pivot->global_position();
            for (const Box& b : corner.walls) {
                const glm::vec3 d = glm::abs(eye - b.centre) - b.half;
                const float outside = glm::length(glm::max(d, glm::vec3(0.0f)));
                EXPECT_GT(outside, arm_settings.radius - 1e-3f) << corner.name << ", " << deg << "°: camera inside or against a wall";
            }
            EXPECT_FALSE(physics_.cast_ray(physics::RayQuery{eye, centre, {}}).has_value())
                << corner.name << ", " << deg << "°: a wall between the camera and the pivot";
        }
        tree_.root()->remove_child(pivot).reset();
        for (const physics::BodyHandle b : bodies) physics_.remove_body(b);
    }
}

TEST_F(Scene3DTest, ATopLevelNodeStaysPutWhenItsParentMovesButHidesWithIt) {
    auto* parent = tree_.root()->emplace_child<Node3D>("Parent");
    parent->set_position({10, 0, 0});
    auto* child = parent->emplace_child<Node3D>("Child");
    auto* below = child->emplace_child<Node3D>("Below");
    below->set_position({0, 1, 0});
    child->set_position({1, 0, 0});
    EXPECT_EQ(child->global_position(), glm::vec3(11, 0, 0));
    child->set_as_top_level(true);
    EXPECT_EQ(child->global_position(), glm::vec3(11, 0, 0));  // keeps its place in the world
    parent->set_position({50, 0, 0});
    EXPECT_EQ(child->global_position(), glm::vec3(11, 0, 0));
    EXPECT_EQ(below->global_position(), glm::vec3(11, 1, 0));
    child->set_global_position({3, 0, 0});
    EXPECT_EQ(child->position(), glm::vec3(3, 0, 0));
    parent->set_visible(false);
    EXPECT_FALSE(below->is_visible_in_tree());
    child->set_as_top_level(false);
    EXPECT_EQ(child->global_position(), glm::vec3(3, 0, 0));
    parent->set_position({60, 0, 0});
    EXPECT_EQ(child->global_position(), glm::vec3(13, 0, 0));
}

// A roof map over a 16 m box, 16 cells a side, read by a probe that counts its calls and answers
// a height made of the point's coordinates.
TEST_F(Scene3DTest, AHeightFieldProbesOnlyWhatAMoveUncoversAndHandsItsGridToTheRenderer) {
    int calls = 0;
    auto field = std::make_unique<ParticlesCollisionHeightField3D>("Toits", glm::vec3(16.0f), 16);
    field->set_probe([&calls](float x, float z, float, float) {
        ++calls;
        return x + 0.01f * z;
    });
    field->set_probe_spacing(2.0f);  // 8 × 8 probes
    field->set_probes_per_frame(20);
    auto* f = tree_.root()->add(std::move(field));
    EXPECT_TRUE(f->rendering());
    for (int i = 0; i < 3; ++i) f->step();
    EXPECT_TRUE(f->rendering());  // 60 of 64 probes
    f->step();
    EXPECT_FALSE(f->rendering());
    EXPECT_EQ(calls, 64);
    EXPECT_EQ(f->renders(), 1);
    const render::ParticleCollider* c = render_.particle_collider(f->collider_id());
    ASSERT_NE(c, nullptr);
    float h = 0.0f;
    // The cell over (3.5, -7.5) takes the probe at (3, -7).
    ASSERT_TRUE(c->height_at(3.5f, -7.5f, h));
    EXPECT_FLOAT_EQ(h, 3.0f - 0.07f);
    // Moving 4 m east (two probe steps): two new columns only, the others shifted.
    calls = 0;
    f->set_global_position({4.0f, 0.0f, 0.0f});
    f->render_now();
    EXPECT_EQ(calls, 16);
    EXPECT_EQ(f->last_probes(), 16);
    ASSERT_TRUE(c->height_at(11.5f, 0.5f, h));
    EXPECT_FLOAT_EQ(h, 11.0f + 0.01f);
    ASSERT_TRUE(c->height_at(-3.5f, 0.5f, h));
    EXPECT_FLOAT_EQ(h, -3.0f + 0.01f);
    // Not by whole steps, or to another height: everything again.
    calls = 0;
    f->set_global_position({5.0f, 0.0f, 0.0f});
    f->render_now();
    EXPECT_EQ(calls, 64);
    calls = 0;
    f->set_global_position({5.0f, 4.0f, 0.0f});
    f->render_now();
    EXPECT_EQ(calls, 64);
    // Standing still: no render.
    calls = 0;
    f->step();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(f->rendering());
}

TEST_F(Scene3DTest, ABoxColliderFollowsItsNodeAndGoesWithIt) {
    auto* holder = tree_.root()->emplace_child<Node3D>("Bus");
    auto* box = holder->emplace_child<ParticlesCollisionBox3D>("Boite", glm::vec3(1, 2, 3));
    box->set_position({0, 1, 0});
    holder->set_position({5, 0, 0});
    const render::ParticleCollider* c = render_.particle_collider(box->collider_id());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(glm::vec3(c->transform[3]), glm::vec3(5, 1, 0));
    EXPECT_EQ(c->extents, glm::vec3(1, 2, 3));
    const render::ParticleColliderId id = box->collider_id();
    (void)holder->remove_child(box);
    EXPECT_EQ(render_.particle_collider(id), nullptr);
}
