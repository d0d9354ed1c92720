#include "engine/physics/physics_world.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace engine::physics {
namespace {

constexpr LayerMask WORLD = layer_bit(1);
constexpr LayerMask PEDESTRIANS = layer_bit(3);
constexpr LayerMask VEHICLES = layer_bit(2);

BodySettings box_body(BodyKind kind, glm::vec3 position, glm::vec3 half, LayerMask layer = WORLD) {
    BodySettings settings;
    settings.kind = kind;
    settings.pose.position = position;
    settings.shapes.push_back(ShapePart{Shape::box(half), {}, "", false});
    settings.layer = layer;
    settings.mask = WORLD;
    return settings;
}

BodyHandle add_ground(PhysicsWorld& world) {
    return world.create_body(box_body(BodyKind::static_body, {0, -0.5f, 0}, {50, 0.5f, 50}));
}

void run(PhysicsWorld& world, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) world.step(PhysicsWorld::TICK);
}

TEST(PhysicsWorldHandles, RemovedBodyHandleIsStaleEvenAfterItsSlotIsReused) {
    PhysicsWorld world;
    const BodyHandle first = world.create_body(box_body(BodyKind::static_body, {0, 0, 0}, {1, 1, 1}));
    ASSERT_TRUE(world.is_valid(first));
    world.remove_body(first);
    EXPECT_FALSE(world.is_valid(first));

    const BodyHandle second = world.create_body(box_body(BodyKind::static_body, {5, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(second.index, first.index);   // the slot is reused...
    EXPECT_NE(second, first);               // ...under a new generation
    EXPECT_FALSE(world.is_valid(first));
    EXPECT_TRUE(world.is_valid(second));

    // The stale handle reaches nothing: the live body in its slot keeps its pose and stays hittable.
    world.set_pose(first, Pose{{100, 0, 0}, {}});
    world.remove_body(first);
    EXPECT_TRUE(world.is_valid(second));
    EXPECT_EQ(world.pose(second).position, glm::vec3(5, 0, 0));
    EXPECT_EQ(world.body_count(), 1);
    const auto hit = world.cast_ray({{5, 5, 0}, {5, -5, 0}, {}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, second);
}

TEST(PhysicsWorldHandles, BadSettingsGiveNullHandle) {
    PhysicsWorld world;
    BodySettings empty;
    EXPECT_TRUE(world.create_body(empty).is_null());
    BodySettings rigid_mesh = box_body(BodyKind::rigid, {}, {1, 1, 1});
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh->indices = {0, 1, 2};
    rigid_mesh.shapes[0].shape = Shape::triangle_mesh(mesh);
    EXPECT_TRUE(world.create_body(rigid_mesh).is_null());
    BodySettings bad_index = box_body(BodyKind::static_body, {}, {1, 1, 1});
    auto broken = std::make_shared<TriangleMesh>(*mesh);
    broken->indices = {0, 1, 7};
    bad_index.shapes[0].shape = Shape::triangle_mesh(broken);
    EXPECT_TRUE(world.create_body(bad_index).is_null());
    EXPECT_EQ(world.body_count(), 0);
}

// Three walls across the x axis at x = 2 (world), 4 (pedestrians), 6 (vehicles).
class QueryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        near_wall = world.create_body(box_body(BodyKind::static_body, {2, 0, 0}, {0.1f, 2, 2}, WORLD));
        middle_wall = world.create_body(box_body(BodyKind::kinematic, {4, 0, 0}, {0.1f, 2, 2}, PEDESTRIANS));
        far_wall = world.create_body(box_body(BodyKind::static_body, {6, 0, 0}, {0.1f, 2, 2}, VEHICLES));
        world.set_user_data(middle_wall, 77);
    }

    PhysicsWorld world;
    BodyHandle near_wall, middle_wall, far_wall;
};

TEST_F(QueryFixture, RaysHonourMasksAndExclusions) {
    struct Case {
        const char* name;
        LayerMask mask;
        std::vector<BodyHandle> exclude;
        BodyHandle expected;
        float x;
    };
    const std::vector<Case> cases = {
        {"all layers", ALL_LAYERS, {}, near_wall, 1.9f},
        {"pedestrians only", PEDESTRIANS, {}, middle_wall, 3.9f},
        {"vehicles only", VEHICLES, {}, far_wall, 5.9f},
        {"nearest excluded", ALL_LAYERS, {near_wall}, middle_wall, 3.9f},
        {"two excluded", WORLD | PEDESTRIANS | VEHICLES, {near_wall, middle_wall}, far_wall, 5.9f},
        {"nothing left", WORLD | PEDESTRIANS, {near_wall, middle_wall}, {}, 0.0f},
        {"no layer", NO_LAYERS, {}, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = world.cast_ray({{0, 0.5f, 0}, {10, 0.5f, 0}, {c.mask, c.exclude}});
        if (c.expected.is_null()) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->body, c.expected);
        EXPECT_NEAR(hit->point.x, c.x, 1e-3f);
        EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
        EXPECT_NEAR(hit->fraction, c.x / 10.0f, 1e-3f);
    }
    const auto tagged = world.cast_ray({{0, 0.5f, 0}, {10, 0.5f, 0}, {PEDESTRIANS, {}}});
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->user_data, 77u);
}

TEST_F(QueryFixture, OverlapsHonourMasksExclusionsAndRoom) {
    // A box spanning all three walls.
    OverlapQuery query{QueryShape::box({3.5f, 0.5f, 0.5f}), Pose{{4, 0, 0}, {}}, {}};
    std::array<OverlapHit, 8> hits{};
    EXPECT_EQ(world.overlap(query, hits), 3);

    query.filter.mask = PEDESTRIANS | VEHICLES;
    ASSERT_EQ(world.overlap(query, hits), 2);
    EXPECT_NE(hits[0].body, near_wall);
    EXPECT_NE(hits[1].body, near_wall);

    const std::array<BodyHandle, 1> skip{far_wall};
    query.filter.exclude = skip;
    ASSERT_EQ(world.overlap(query, hits), 1);
    EXPECT_EQ(hits[0].body, middle_wall);
    EXPECT_EQ(hits[0].user_data, 77u);

    query.filter = {};
    EXPECT_EQ(world.overlap(query, std::span<OverlapHit>(hits.data(), 2)), 2);

    // Sphere and capsule between the walls touch nothing; moved onto one they do.
    EXPECT_EQ(world.overlap({QueryShape::sphere(0.5f), Pose{{3, 0, 0}, {}}, {}}, hits), 0);
    EXPECT_EQ(world.overlap({QueryShape::capsule(0.3f, 1.8f), Pose{{3, 0, 0}, {}}, {}}, hits), 0);
    EXPECT_EQ(world.overlap({QueryShape::capsule(0.3f, 1.8f), Pose{{3.8f, 0, 0}, {}}, {}}, hits), 1);
    const std::array<glm::vec3, 4> tetra{glm::vec3(1.5f, 0, 0), glm::vec3(2.5f, 0, 0), glm::vec3(2, 1, 0),
                                         glm::vec3(2, 0, 1)};
    ASSERT_EQ(world.overlap({QueryShape::convex(tetra), Pose{}, {}}, hits), 1);
    EXPECT_EQ(hits[0].body, near_wall);
}

TEST_F(QueryFixture, SweepsStopAtTheFirstAcceptedSurface) {
    SweepQuery query{QueryShape::sphere(0.5f), Pose{{0, 0, 0}, {}}, {10, 0, 0}, {}};
    auto hit = world.cast_shape(query);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, near_wall);
    EXPECT_NEAR(hit->fraction, 0.14f, 2e-3f);   // centre stops 0.5 m before x = 1.9
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hit->point.x, 1.9f, 1e-2f);

    query.filter.mask = VEHICLES;
    hit = world.cast_shape(query);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, far_wall);

    // Moving away from a wall it touches, the shape is not held back.
    query = SweepQuery{QueryShape::sphere(0.5f), Pose{{1.4f, 0, 0}, {}}, {0, 0, 0}, {}};
    EXPECT_FALSE(world.cast_shape(query));
}

TEST(PhysicsWorldShapes, DisabledSubShapeOfACompoundNoLongerCollides) {
    PhysicsWorld world;
    BodySettings settings;
    settings.shapes.push_back(ShapePart{Shape::box({1, 0.1f, 1}), Pose{{-3, 0, 0}, {}}, "dalle_ouest", false});
    settings.shapes.push_back(ShapePart{Shape::box({1, 0.1f, 1}), Pose{{3, 0, 0}, {}}, "dalle_est", false});
    const BodyHandle slabs = world.create_body(settings);
    ASSERT_EQ(world.shape_count(slabs), 2);
    const int east = world.find_shape(slabs, "dalle_est");
    EXPECT_EQ(east, 1);
    EXPECT_EQ(world.find_shape(slabs, "absente"), -1);

    const auto ray_east = world.cast_ray({{3, 5, 0}, {3, -5, 0}, {}});
    ASSERT_TRUE(ray_east);
    EXPECT_EQ(ray_east->shape, east);

    BodySettings ball;
    ball.kind = BodyKind::rigid;
    ball.pose.position = {3, 2, 0};
    ball.shapes.push_back(ShapePart{Shape::sphere(0.3f), {}, "", false});
    world.set_shape_disabled(slabs, east, true);
    EXPECT_TRUE(world.is_shape_disabled(slabs, east));
    const BodyHandle falling = world.create_body(ball);
    run(world, 1.5f);

    EXPECT_FALSE(world.cast_ray({{3, 5, 0}, {3, -5, 0}, {}}));
    EXPECT_LT(world.pose(falling).position.y, -2.0f);   // fell through where the slab was
    const auto ray_west = world.cast_ray({{-3, 5, 0}, {-3, -5, 0}, {}});
    ASSERT_TRUE(ray_west);
    EXPECT_EQ(ray_west->shape, 0);

    world.set_shape_disabled(slabs, east, false);
    EXPECT_TRUE(world.cast_ray({{3, 5, 0}, {3, -5, 0}, {}}));
}

TEST(PhysicsWorldShapes, TriangleMeshIsSolidFromBothSides) {
    PhysicsWorld world;
    auto quad = std::make_shared<TriangleMesh>();
    quad->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    quad->indices = {0, 2, 1, 0, 3, 2};   // faces up
    BodySettings settings;
    settings.shapes.push_back(ShapePart{Shape::triangle_mesh(quad), {}, "", false});
    ASSERT_FALSE(world.create_body(settings).is_null());

    const auto from_above = world.cast_ray({{0, 1, 0}, {0, -1, 0}, {}});
    const auto from_below = world.cast_ray({{0, -1, 0}, {0, 1, 0}, {}});
    ASSERT_TRUE(from_above && from_below);
    EXPECT_NEAR(from_above->normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(from_below->normal.y, -1.0f, 1e-4f);
    const auto swept_up = world.cast_shape({QueryShape::sphere(0.2f), Pose{{0, -1, 0}, {}}, {0, 1, 0}, {}});
    ASSERT_TRUE(swept_up);
    EXPECT_NEAR(swept_up->fraction, 0.4f, 1e-2f);
}

}  // namespace
}  // namespace engine::physics
