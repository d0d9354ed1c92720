/*
 * Builds small scenes in a PhysicsWorld, advances them by fixed ticks and checks what the world
 * reports: handles, rays, overlaps, sweeps, contacts, areas, sleep and counters. Most scenes come
 * from box_body, which crate_at and add_ground fill in further, and run turns seconds into steps.
 * Queries are answered from the poses as they stand, so many tests ask them right after creating a
 * body, while contacts and area lists are read after a step. Expected positions follow from half
 * extents: a body rests where its own half height meets the surface below it. The query tests
 * share a fixture of three walls, built afresh for each of them.
 */
#include "engine/physics/physics_world.h"
#include "engine/physics/character_body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace engine::physics {
namespace {

// Each layer is one bit, so layers join with | into a mask. A body's layer says what it is found
// as, and its mask which layers it looks for.
constexpr LayerMask WORLD = layer_bit(1);
constexpr LayerMask PEDESTRIANS = layer_bit(3);
constexpr LayerMask VEHICLES = layer_bit(2);

// The extents are halves: {50, 0.5, 50} makes a slab 100 m wide and 1 m thick. The mask stays
// WORLD whatever layer is passed, so a caller that needs another mask must set it on the result.
BodySettings box_body(BodyKind kind, glm::vec3 position, glm::vec3 half, LayerMask layer = WORLD) {
    BodySettings settings;
    settings.kind = kind;
    settings.pose.position = position;
    settings.shapes.push_back(ShapePart{Shape::box(half), {}, "", false});
    settings.layer = layer;
    settings.mask = WORLD;
    return settings;
}

// The top face lies at y = -0.5 + 0.5 = 0, so the height of a resting body's centre is simply its
// own half height.
BodyHandle add_ground(PhysicsWorld& world) {
    return world.create_body(box_body(BodyKind::static_body, {0, -0.5f, 0}, {50, 0.5f, 50}));
}

// A cube 1 m on a side, whose centre rests 0.5 m above whatever carries it. The mask is written
// after box_body because that helper has already set it to WORLD.
BodySettings crate_at(glm::vec3 position, LayerMask layer = WORLD, LayerMask mask = WORLD) {
    BodySettings settings = box_body(BodyKind::rigid, position, {0.5f, 0.5f, 0.5f}, layer);
    settings.mask = mask;
    settings.mass = 20.0f;
    return settings;
}

// Adding 0.5 before the cast rounds to the nearest step count, so a product that lands just under
// a whole number does not lose a tick: 1.5 s gives 90.5, cut to 90 steps.
void run(PhysicsWorld& world, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) world.step(PhysicsWorld::TICK);
}

// A handle pairs a slot index with a generation. Reuse of the slot keeps the index and changes the
// generation, which is how an old handle is told from the one now living there.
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
    // Removing through the stale handle has to be a no-op. Were only the index compared, this
    // would delete the second body, and the count and the ray below would show it.
    world.remove_body(first);
    EXPECT_TRUE(world.is_valid(second));
    EXPECT_EQ(world.pose(second).position, glm::vec3(5, 0, 0));
    EXPECT_EQ(world.body_count(), 1);
    const auto hit = world.cast_ray({{5, 5, 0}, {5, -5, 0}, {}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, second);
}

// Four kinds of settings are refused: no shape at all, a triangle mesh on a rigid body, a triangle
// index past the vertices, and a box with a zero half extent. Each one gives a null handle, adds
// no body and logs one warning.
TEST(PhysicsWorldHandles, BadSettingsGiveNullHandleAndAWarning) {
    std::vector<std::string> warnings;
    // The sink holds a reference to the local vector, so it must be cleared before the vector goes
    // out of scope. The checks in between are EXPECTs, which do not leave the test early and so
    // cannot skip clear_sink.
    log::set_sink([&](log::Level level, bool, std::string_view line) {
        if (level == log::Level::warning) warnings.emplace_back(line);
    });
    PhysicsWorld world;
    BodySettings empty;
    EXPECT_TRUE(world.create_body(empty).is_null());
    BodySettings rigid_mesh = box_body(BodyKind::rigid, {}, {1, 1, 1});
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh->indices = {0, 1, 2};
    // The mesh takes the place of the box that box_body put in, leaving the body kind as the only
    // thing wrong with these settings.
    rigid_mesh.shapes[0].shape = Shape::triangle_mesh(mesh);
    EXPECT_TRUE(world.create_body(rigid_mesh).is_null());
    BodySettings bad_index = box_body(BodyKind::static_body, {}, {1, 1, 1});
    // A copy is broken rather than the mesh itself, which the earlier settings still refer to.
    // Index 7 points past its three vertices, whose valid indices are 0 to 2.
    auto broken = std::make_shared<TriangleMesh>(*mesh);
    broken->indices = {0, 1, 7};
    bad_index.shapes[0].shape = Shape::triangle_mesh(broken);
    EXPECT_TRUE(world.create_body(bad_index).is_null());
    BodySettings flat_box = box_body(BodyKind::static_body, {}, {1, 0, 1});
    EXPECT_TRUE(world.create_body(flat_box).is_null());
    log::clear_sink();
    EXPECT_EQ(world.body_count(), 0);
    ASSERT_EQ(warnings.size(), 4u);
    // rfind with position 0 can only match at the start of the line, so this is a prefix test and
    // a prefix found further along would not pass.
    for (const std::string& line : warnings) EXPECT_EQ(line.rfind("PhysicsWorld : ", 0), 0u) << line;
}

// Three walls across the x axis at x = 2 (world), 4 (pedestrians), 6 (vehicles).
class QueryFixture : public ::testing::Test {
protected:
    // Runs before each TEST_F, on a fixture object of its own, so a test may add bodies without
    // affecting the others. The walls are 0.2 m thick, which puts the faces met from the origin at
    // x = 1.9, 3.9 and 5.9.
    void SetUp() override {
        near_wall_ = world_.create_body(box_body(BodyKind::static_body, {2, 0, 0}, {0.1f, 2, 2}, WORLD));
        middle_wall_ = world_.create_body(box_body(BodyKind::kinematic, {4, 0, 0}, {0.1f, 2, 2}, PEDESTRIANS));
        far_wall_ = world_.create_body(box_body(BodyKind::static_body, {6, 0, 0}, {0.1f, 2, 2}, VEHICLES));
        // The tag lets tests check that hits carry the user data of the body they found, on a wall
        // that is neither first nor last along the ray.
        world_.set_user_data(middle_wall_, 77);
    }

    PhysicsWorld world_;
    BodyHandle near_wall_, middle_wall_, far_wall_;
};

// Each row gives a filter and the wall that should be met first under it. Masked or excluded walls
// must be passed through rather than end the ray, so the hit moves on to the next wall that is
// accepted.
TEST_F(QueryFixture, RaysHonourMasksAndExclusions) {
    struct Case {
        const char* name;
        LayerMask mask;
        std::vector<BodyHandle> exclude;
        BodyHandle expected;
        float x;
    };
    const std::vector<Case> cases = {
        {"all layers", ALL_LAYERS, {}, near_wall_, 1.9f},
        {"pedestrians only", PEDESTRIANS, {}, middle_wall_, 3.9f},
        {"vehicles only", VEHICLES, {}, far_wall_, 5.9f},
        {"nearest excluded", ALL_LAYERS, {near_wall_}, middle_wall_, 3.9f},
        {"two excluded", WORLD | PEDESTRIANS | VEHICLES, {near_wall_, middle_wall_}, far_wall_, 5.9f},
        {"nothing left", WORLD | PEDESTRIANS, {near_wall_, middle_wall_}, {}, 0.0f},
        {"no layer", NO_LAYERS, {}, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = world_.cast_ray({{0, 0.5f, 0}, {10, 0.5f, 0}, {c.mask, c.exclude}});
        // A null expected handle marks a row where nothing should be hit. The loop moves on there
        // because the checks below read through the hit.
        if (c.expected.is_null()) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->body, c.expected);
        EXPECT_NEAR(hit->point.x, c.x, 1e-3f);
        EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
        // The ray is 10 m long from x = 0, so the fraction is the hit's x over 10: the near wall's
        // face at 1.9 gives 0.19.
        EXPECT_NEAR(hit->fraction, c.x / 10.0f, 1e-3f);
    }
    const auto tagged = world_.cast_ray({{0, 0.5f, 0}, {10, 0.5f, 0}, {PEDESTRIANS, {}}});
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->user_data, 77u);
}

// The query box is centred on the middle wall and reaches from x = 0.5 to 7.5, over all the walls.
// The filter is then narrowed step by step, first by mask to two walls and then by exclusion to
// one.
TEST_F(QueryFixture, OverlapsHonourMasksExclusionsAndRoom) {
    // A box spanning all three walls.
    OverlapQuery query{QueryShape::box({3.5f, 0.5f, 0.5f}), Pose{{4, 0, 0}, {}}, {}};
    std::array<OverlapHit, 8> hits{};
    EXPECT_EQ(world_.overlap(query, hits), 3);

    query.filter.mask = PEDESTRIANS | VEHICLES;
    ASSERT_EQ(world_.overlap(query, hits), 2);
    // Both entries are compared with the wall that must be absent, so the test does not depend on
    // the order in which hits are written.
    EXPECT_NE(hits[0].body, near_wall_);
    EXPECT_NE(hits[1].body, near_wall_);

    const std::array<BodyHandle, 1> skip{far_wall_};
    query.filter.exclude = skip;
    ASSERT_EQ(world_.overlap(query, hits), 1);
    EXPECT_EQ(hits[0].body, middle_wall_);
    EXPECT_EQ(hits[0].user_data, 77u);

    query.filter = {};
    // The filter is back to its default, which let three walls through above, but the span has
    // room for two. The result is the number written, so it can be less than the number of bodies
    // touched.
    EXPECT_EQ(world_.overlap(query, std::span<OverlapHit>(hits.data(), 2)), 2);

    // Sphere and capsule between the walls touch nothing; moved onto one they do.
    EXPECT_EQ(world_.overlap({QueryShape::sphere(0.5f), Pose{{3, 0, 0}, {}}, {}}, hits), 0);
    // Around x = 3 the capsule, 0.3 m in radius, reaches from 2.7 to 3.3, clear of the faces at
    // 2.1 and 3.9. Centred at 3.8 it reaches 4.1 and cuts into the middle wall.
    EXPECT_EQ(world_.overlap({QueryShape::capsule(0.3f, 1.8f), Pose{{3, 0, 0}, {}}, {}}, hits), 0);
    EXPECT_EQ(world_.overlap({QueryShape::capsule(0.3f, 1.8f), Pose{{3.8f, 0, 0}, {}}, {}}, hits), 1);
    // The points span x = 1.5 to 2.5, so the solid they enclose straddles the near wall and ends
    // well short of the middle one.
    const std::array<glm::vec3, 4> tetra{glm::vec3(1.5f, 0, 0), glm::vec3(2.5f, 0, 0), glm::vec3(2, 1, 0),
                                         glm::vec3(2, 0, 1)};
    ASSERT_EQ(world_.overlap({QueryShape::convex(tetra), Pose{}, {}}, hits), 1);
    EXPECT_EQ(hits[0].body, near_wall_);
}

// The sphere travels 10 m along x, so fractions read as tenths of that path: (1.9 - 0.5) / 10 =
// 0.14. With the mask set to VEHICLES the same sweep must pass through the two nearer walls.
TEST_F(QueryFixture, SweepsStopAtTheFirstAcceptedSurface) {
    SweepQuery query{QueryShape::sphere(0.5f), Pose{{0, 0, 0}, {}}, {10, 0, 0}, {}};
    auto hit = world_.cast_shape(query);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, near_wall_);
    EXPECT_NEAR(hit->fraction, 0.14f, 2e-3f);   // centre stops 0.5 m before x = 1.9
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hit->point.x, 1.9f, 1e-2f);

    query.filter.mask = VEHICLES;
    hit = world_.cast_shape(query);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, far_wall_);

    // Moving away from a wall it touches, the shape is not held back.
    query = SweepQuery{QueryShape::sphere(0.5f), Pose{{1.4f, 0, 0}, {}}, {0, 0, 0}, {}};
    EXPECT_FALSE(world_.cast_shape(query));
}

// Shape indices follow the order in which the parts were pushed, west 0 and east 1. Disabling one
// must take it out of rays and contacts alike, leave the other with its index, and be undone by
// enabling it again.
TEST(PhysicsWorldShapes, DisabledSubShapeOfACompoundNoLongerCollides) {
    PhysicsWorld world;
    BodySettings settings;
    settings.shapes.push_back(ShapePart{Shape::box({1, 0.1f, 1}), Pose{{-3, 0, 0}, {}}, "dalle_ouest", false});
    settings.shapes.push_back(ShapePart{Shape::box({1, 0.1f, 1}), Pose{{3, 0, 0}, {}}, "dalle_est", false});
    const BodyHandle slabs = world.create_body(settings);
    ASSERT_EQ(world.shape_count(slabs), 2);
    const int east = world.find_shape(slabs, "dalle_est");
    EXPECT_EQ(east, 1);
    // A name that no part carries gives -1, which cannot be mistaken for an index.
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
    // Had the slab still held it, the ball would rest at y = 0.1 + 0.3 = 0.4, so a height below -2
    // can only mean that it went through.
    EXPECT_LT(world.pose(falling).position.y, -2.0f);   // fell through where the slab was
    const auto ray_west = world.cast_ray({{-3, 5, 0}, {-3, -5, 0}, {}});
    ASSERT_TRUE(ray_west);
    EXPECT_EQ(ray_west->shape, 0);

    world.set_shape_disabled(slabs, east, false);
    EXPECT_TRUE(world.cast_ray({{3, 5, 0}, {3, -5, 0}, {}}));
}

// Like a map tile: many box shapes and a mesh in one static body.
TEST(PhysicsWorldShapes, ShapesOfAManyShapedBodyKeepTheirIndicesWhileOthersAreDisabled) {
    PhysicsWorld world;
    auto quad = std::make_shared<TriangleMesh>();
    quad->vertices = {{11, 0, -1}, {13, 0, -1}, {13, 0, 1}, {11, 0, 1}};
    quad->indices = {0, 2, 1, 0, 3, 2};
    BodySettings settings;
    // The boxes take indices 0, 1 and 2 and the mesh pushed after them takes 3. The gap made by
    // disabling the middle box must not shift the numbers of those behind it.
    for (const float x : {-6.0f, 0.0f, 6.0f}) {
        settings.shapes.push_back(ShapePart{Shape::box({1, 0.1f, 1}), Pose{{x, 0, 0}, {}}, "", false});
    }
    settings.shapes.push_back(ShapePart{Shape::triangle_mesh(quad), {}, "sol", false});
    const BodyHandle tile = world.create_body(settings);
    world.set_shape_disabled(tile, 1, true);

    struct Probe {
        float x;
        int shape;   // -1: nothing there
    };
    for (const Probe probe : {Probe{-6, 0}, Probe{0, -1}, Probe{6, 2}, Probe{12, 3}}) {
        SCOPED_TRACE(probe.x);
        const auto hit = world.cast_ray({{probe.x, 5, 0}, {probe.x, -5, 0}, {}});
        ASSERT_EQ(hit.has_value(), probe.shape >= 0);
        if (!hit) continue;
        EXPECT_EQ(hit->shape, probe.shape);
        std::array<OverlapHit, 2> hits{};
        // The sphere spans y = -0.05 to 0.35, enough to reach both the box tops at 0.1 and the
        // mesh at 0. At x = 12 it lies over the diagonal shared by the mesh's two triangles, yet
        // the shape must be reported once, although there is room for two.
        ASSERT_EQ(world.overlap({QueryShape::sphere(0.2f), Pose{{probe.x, 0.15f, 0}, {}}, {}}, hits), 1);
        EXPECT_EQ(hits[0].shape, probe.shape);
    }
    BodySettings crate = box_body(BodyKind::rigid, {6, 1, 0}, {0.3f, 0.3f, 0.3f});
    crate.max_contacts_reported = 2;
    const BodyHandle dropped = world.create_body(crate);
    run(world, 1.0f);
    ASSERT_EQ(world.contacts(dropped).size(), 1u);
    EXPECT_EQ(world.contacts(dropped)[0].other_shape, 2);
    // The box's top at 0.1 plus the crate's half height of 0.3 gives 0.4.
    EXPECT_NEAR(world.pose(dropped).position.y, 0.4f, 0.02f);

    world.set_shape_disabled(tile, 1, false);
    const auto back = world.cast_ray({{0, 5, 0}, {0, -5, 0}, {}});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->shape, 1);
    // The crate rests on the box at x = 6, in the path of the ray cast there below. Left in place
    // it would be hit and hide whether the box is really disabled.
    world.remove_body(dropped);
    for (const int shape : {0, 1, 2}) world.set_shape_disabled(tile, shape, true);
    EXPECT_FALSE(world.cast_ray({{6, 5, 0}, {6, -5, 0}, {}}));
    EXPECT_TRUE(world.cast_ray({{12, 5, 0}, {12, -5, 0}, {}}));
}

// The triangles are wound to face up, and a ray from either side must still hit them. The normal
// reported is turned toward the side the ray came from: up from above, down from below.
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

TEST(PhysicsWorldShapes, TriangleMeshIsFoundOutToTheCornersItsTrianglesUse) {
    // A ramp whose corners lie on every side, listed after a vertex no triangle uses: queries
    // find the shape out to each corner, and a crate dropped on the highest one rests there.
    auto ramp = std::make_shared<TriangleMesh>();
    // The last four vertices lie in one plane that rises from y = 0 at z = -2 to y = 6 at z = 11.
    // The first is used by no triangle, so the indices start at 1.
    ramp->vertices = {{500, 500, 500}, {-3, 0, -2}, {17, 0, -2}, {17, 6, 11}, {-3, 6, 11}};
    ramp->indices = {1, 3, 2, 1, 4, 3};
    PhysicsWorld world;
    BodySettings settings;
    settings.pose.position = {0, 0, 40};
    settings.shapes.push_back(ShapePart{Shape::triangle_mesh(ramp), {}, "", false});
    ASSERT_FALSE(world.create_body(settings).is_null());
    for (const glm::vec2 xz : {glm::vec2(-2.9f, -1.9f), glm::vec2(16.9f, -1.9f), glm::vec2(16.9f, 10.9f), glm::vec2(-2.9f, 10.9f)}) {
        SCOPED_TRACE(testing::Message() << xz.x << " " << xz.y);
        const auto hit = world.cast_ray({{xz.x, 20, 40 + xz.y}, {xz.x, -20, 40 + xz.y}, {}});
        ASSERT_TRUE(hit);
        // Height on the ramp grows by 6 m over 13 m of z. At a local z of 10.9 that is 6 * 12.9 /
        // 13, about 5.95. The body stands at z = 40, which the ray adds and this formula leaves
        // out.
        EXPECT_NEAR(hit->point.y, 6.0f * (xz.y + 2.0f) / 13.0f, 1e-3f);
    }
    EXPECT_FALSE(world.cast_ray({{500, 600, 540}, {500, 400, 540}, {}})) << "the unused vertex is no part of the shape";
    const BodyHandle crate = world.create_body(crate_at({16, 8, 50}));
    run(world, 1.0f);
    EXPECT_GT(world.pose(crate).position.y, 4.0f) << "resting on the ramp's high side, not fallen through";
}

TEST(PhysicsWorldShapes, MeshTreePreparedAheadIsSharedByTheBodiesMadeOfTheMesh) {
    // A sloping grid, prepared once, under two bodies; the first goes, the second stays sound.
    auto slope = std::make_shared<TriangleMesh>();
    constexpr int CELLS = 20;
    for (int i = 0; i <= CELLS; ++i) {
        // Vertices are stored row by row, with k running fastest, so vertex (i, k) has index i *
        // (CELLS + 1) + k. Height depends on x alone, y = 0.1 * x, which the ray checks rely on.
        for (int k = 0; k <= CELLS; ++k) slope->vertices.push_back({float(i), 0.1f * float(i), float(k)});
    }
    for (int i = 0; i < CELLS; ++i) {
        for (int k = 0; k < CELLS; ++k) {
            const auto a = static_cast<std::uint32_t>(i * (CELLS + 1) + k);
            // One row further on, so b is the neighbour along x while a + 1 is the neighbour along
            // z. For i = 2 and k = 3, a is 45 and b is 66, giving triangles 45, 46, 66 and 66, 46,
            // 67.
            const auto b = a + CELLS + 1;
            slope->indices.insert(slope->indices.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
    }
    prepare_mesh_tree(*slope);
    ASSERT_TRUE(slope->tree);
    PhysicsWorld world;
    BodySettings settings;
    settings.shapes.push_back(ShapePart{Shape::triangle_mesh(slope), {}, "", false});
    const BodyHandle first = world.create_body(settings);
    // The grid is 20 m deep, so a shift of 100 m keeps the two bodies apart and a ray at z = 3.3
    // or 103.3 can meet only one of them.
    settings.pose.position = {0, 0, 100};
    const BodyHandle second = world.create_body(settings);
    for (const float x : {0.5f, 7.25f, 19.5f}) {
        SCOPED_TRACE(x);
        const auto on_first = world.cast_ray({{x, 10, 3.3f}, {x, -10, 3.3f}, {}});
        const auto on_second = world.cast_ray({{x, 10, 103.3f}, {x, -10, 103.3f}, {}});
        ASSERT_TRUE(on_first && on_second);
        EXPECT_EQ(on_first->body, first);
        EXPECT_EQ(on_second->body, second);
        EXPECT_NEAR(on_first->point.y, 0.1f * x, 1e-4f);
        EXPECT_NEAR(on_second->point.y, 0.1f * x, 1e-4f);
    }
    world.remove_body(first);
    slope.reset();
    const BodyHandle crate = world.create_body(crate_at({10, 3, 105}));
    run(world, 1.0f);
    // The slope is at y = 1 under the crate's starting point, so a resting crate has its centre
    // near 1.5. The bound of 1.0 leaves room for a little sliding while still catching a fall.
    EXPECT_GT(world.pose(crate).position.y, 1.0f) << "resting on the slope, not fallen through";
    EXPECT_TRUE(world.cast_ray({{4, 10, 110}, {4, -10, 110}, {}}));
}

TEST_F(QueryFixture, RaysAtAnAngleHitConvexShapesWhereTheyAre) {
    const BodyHandle ball = world_.create_body(
        BodySettings{BodyKind::static_body, Pose{{0, 0, 10}, {}}, {ShapePart{Shape::sphere(1.0f), {}, "", false}}});
    for (const float degrees : {0.0f, 20.0f, 45.0f, 70.0f}) {
        SCOPED_TRACE(degrees);
        const float a = glm::radians(degrees);
        // Onto the near wall's upper face (y = 2) and onto the ball's top, coming down at an angle.
        const glm::vec3 top(2.0f, 2.0f, 0.0f);
        // A unit vector pointing down at 0 degrees and leaning toward +x as the angle grows. Each
        // ray runs 3 m either side of its target, so the target lies at its midpoint.
        const glm::vec3 dir(std::sin(a), -std::cos(a), 0.0f);
        const auto wall = world_.cast_ray({top - dir * 3.0f, top + dir * 3.0f, {WORLD, {}}});
        ASSERT_TRUE(wall);
        EXPECT_NEAR(wall->point.y, 2.0f, 1e-3f);
        // Even at 70 degrees the ray comes in over the wall's edge: at x = 1.9 it is still about
        // 0.036 m above the top face, so it meets that face and not the side.
        EXPECT_NEAR(wall->point.x, 2.0f, 1e-3f);
        const glm::vec3 pole(0.0f, 1.0f, 10.0f);
        const auto on_ball = world_.cast_ray({pole - dir * 3.0f, pole + dir * 3.0f, {WORLD, {}}});
        ASSERT_TRUE(on_ball);
        EXPECT_EQ(on_ball->body, ball);
        EXPECT_NEAR(glm::length(on_ball->point - glm::vec3(0, 0, 10)), 1.0f, 1e-3f);
    }
}

// One side's interest is enough for a pair to collide, and both bodies then respond. Gravity is
// off and there is no ground, so only the meeting of the two crates can change their paths.
TEST(PhysicsWorldLayers, BodiesCollideWhenEitherMaskHoldsTheOthersLayer) {
    struct Case {
        const char* name;
        LayerMask layer_a, mask_a, layer_b, mask_b;
        bool collide;
    };
    const std::vector<Case> cases = {
        {"same layer and mask", WORLD, WORLD, WORLD, WORLD, true},
        {"a sees b", VEHICLES, PEDESTRIANS, PEDESTRIANS, NO_LAYERS, true},
        {"b sees a", VEHICLES, NO_LAYERS, PEDESTRIANS, VEHICLES, true},
        {"neither sees the other", VEHICLES, VEHICLES, PEDESTRIANS, PEDESTRIANS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        world.set_gravity({0, 0, 0});
        const BodyHandle a = world.create_body(crate_at({0, 0, 0}, c.layer_a, c.mask_a));
        BodySettings moving = crate_at({3, 0, 0}, c.layer_b, c.mask_b);
        moving.linear_velocity = {-4, 0, 0};
        const BodyHandle b = world.create_body(moving);
        run(world, 1.5f);
        // Unhindered, b covers 4 * 1.5 = 6 m and goes from x = 3 to -3, for a gap of 3. If they
        // collide b stays on the +x side, and two half widths of 0.5 keep the gap near -1 or
        // below.
        const float gap = world.pose(a).position.x - world.pose(b).position.x;
        if (c.collide) {
            EXPECT_LT(gap, -0.98f);   // b stayed on its side of a
        } else {
            EXPECT_GT(gap, 2.0f);     // b went through a
        }
    }
}

// The plank touches four bodies, the ground and three crates, but may report only two. Its top is
// at y = 0.2 and the crates start with their undersides at 0.25, so they drop 5 cm and settle on
// it.
TEST(PhysicsWorldRigid, ContactsAreReportedUpToTheMaximumWithNormalsTowardTheReporter) {
    PhysicsWorld world;
    const BodyHandle ground = add_ground(world);
    BodySettings plank = box_body(BodyKind::rigid, {0, 0.1f, 0}, {3, 0.1f, 1});
    plank.mass = 50.0f;
    plank.max_contacts_reported = 2;
    const BodyHandle reporter = world.create_body(plank);
    for (const float x : {-2.0f, 0.0f, 2.0f}) ASSERT_FALSE(world.create_body(crate_at({x, 0.75f, 0})).is_null());
    run(world, 1.0f);

    const auto contacts = world.contacts(reporter);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_NE(contacts[0].other, contacts[1].other);
    for (const Contact& contact : contacts) {
        const bool from_ground = contact.other == ground;
        EXPECT_NEAR(contact.normal.y, from_ground ? 1.0f : -1.0f, 1e-3f);
    }
    EXPECT_NEAR(world.pose(reporter).position.y, 0.1f, 0.02f);

    // A new maximum is followed by a step before the contacts are read again. With room for eight
    // there are four entries, one for each touching body and not one for each point of contact.
    world.set_max_contacts_reported(reporter, 8);
    world.step(PhysicsWorld::TICK);
    EXPECT_EQ(world.contacts(reporter).size(), 4u);
    world.set_max_contacts_reported(reporter, 0);
    world.step(PhysicsWorld::TICK);
    EXPECT_TRUE(world.contacts(reporter).empty());
}

// The pose given and read back is that of the body's origin, even with the centre of mass moved
// 0.4 m below it. The quarter turn about z carries the offset (0, -0.4, 0) to (0.4, 0, 0), hence
// the centre at (0.4, 5, 0).
TEST(PhysicsWorldRigid, CustomCentreOfMassKeepsThePoseOfTheBodyOrigin) {
    PhysicsWorld world;
    world.set_gravity({0, 0, 0});
    BodySettings settings = crate_at({1, 2, 3});
    settings.custom_center_of_mass = true;
    settings.center_of_mass = {0, -0.4f, 0};
    const BodyHandle body = world.create_body(settings);
    EXPECT_NEAR(glm::length(world.pose(body).position - glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(world.center_of_mass(body) - glm::vec3(1, 1.6f, 3)), 0.0f, 1e-5f);
    const Pose turned{{0, 5, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))};
    world.set_pose(body, turned);
    EXPECT_NEAR(glm::length(world.pose(body).position - turned.position), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(world.center_of_mass(body) - glm::vec3(0.4f, 5, 0)), 0.0f, 1e-5f);
    // A ray still finds the box where its shape was placed, around the origin.
    const auto hit = world.cast_ray({{0, 10, 0}, {0, 0, 0}, {}});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 5.5f, 1e-3f);
}

TEST(PhysicsWorldRigid, SleepAndFreezeHoldABodyUntilReleased) {
    PhysicsWorld world;
    add_ground(world);
    const BodyHandle crate = world.create_body(crate_at({0, 3, 0}));
    world.set_sleeping(crate, true);
    run(world, 1.0f);
    EXPECT_TRUE(world.is_sleeping(crate));
    EXPECT_NEAR(world.pose(crate).position.y, 3.0f, 1e-5f);
    // The push wakes the body but hardly moves it: 1 N s on 20 kg adds 0.05 m/s. The fall that
    // follows is gravity acting again.
    world.apply_central_impulse(crate, {0, 1, 0});
    EXPECT_FALSE(world.is_sleeping(crate));
    run(world, 2.0f);
    EXPECT_NEAR(world.pose(crate).position.y, 0.5f, 0.02f);

    world.set_frozen(crate, true);
    world.set_pose(crate, Pose{{0, 3, 0}, {}});
    // A frozen body can still be placed, but it takes no velocity: the value set here reads back
    // as zero and the crate stays at its new height.
    world.set_linear_velocity(crate, {5, 0, 0});
    run(world, 1.0f);
    EXPECT_TRUE(world.is_frozen(crate));
    EXPECT_NEAR(world.pose(crate).position.y, 3.0f, 1e-5f);
    EXPECT_EQ(world.linear_velocity(crate), glm::vec3(0.0f));
    // Frozen, it is static: another crate lands on it.
    const BodyHandle other = world.create_body(crate_at({0, 5, 0}));
    run(world, 1.5f);
    // The frozen crate's top is at 3.5, so the one landing on it rests with its centre at 4.0.
    EXPECT_NEAR(world.pose(other).position.y, 4.0f, 0.02f);
    world.set_frozen(crate, false);
    run(world, 2.0f);
    EXPECT_NEAR(world.pose(crate).position.y, 0.5f, 0.02f);
}

TEST(PhysicsWorldKinematic, MovedBodyPushesRigidBodiesWithTheSpeedOfItsMotion) {
    PhysicsWorld world;
    add_ground(world);
    const BodyHandle pusher = world.create_body(box_body(BodyKind::kinematic, {-2, 0.5f, 0}, {0.5f, 0.5f, 2}));
    const BodyHandle crate = world.create_body(crate_at({0, 0.5f, 0}));
    run(world, 0.5f);
    for (int i = 0; i < 60; ++i) {
        Pose pose = world.pose(pusher);
        pose.position.x += 3.0f * PhysicsWorld::TICK;   // 3 m/s
        // The pose is set before each step, so the pusher's motion over that tick can reach the
        // crate as speed. Sixty moves of 3/60 = 0.05 m take it from x = -2 to 1, its face to 1.5
        // and the crate's centre to about 2.
        world.set_pose(pusher, pose);
        world.step(PhysicsWorld::TICK);
    }
    EXPECT_NEAR(world.pose(pusher).position.x, 1.0f, 1e-4f);
    EXPECT_GT(world.pose(crate).position.x, 1.9f);   // ahead of the pusher's face
    EXPECT_GT(world.linear_velocity(crate).x, 2.0f);
}

// A kinematic body at rest sleeps out of the steps and wakes when placed: what it carries moves
// with it and comes to rest when it stops, and an area still finds it standing inside.
TEST(PhysicsWorldKinematic, ABodyThatStopsLeavesWhatRestsOnItAtRestAndAreasStillFindIt) {
    PhysicsWorld world;
    add_ground(world);
    const BodyHandle deck = world.create_body(box_body(BodyKind::kinematic, {0, 0.25f, 0}, {3, 0.25f, 3}));
    // The deck's top is at 0.5, so the crate starts at its resting height and nothing has to fall
    // before the deck moves.
    const BodyHandle crate = world.create_body(crate_at({0, 1.0f, 0}));
    BodySettings zone = box_body(BodyKind::area, {6, 1, 0}, {1, 1, 1}, layer_bit(5));
    const BodyHandle area = world.create_body(zone);
    run(world, 1.0f);
    ASSERT_NEAR(world.pose(crate).position.y, 1.0f, 0.02f);
    // The deck carries the crate 2 m east at 2 m/s, then stands.
    for (int i = 0; i < 60; ++i) {
        Pose pose = world.pose(deck);
        pose.position.x += 2.0f * PhysicsWorld::TICK;
        world.set_pose(deck, pose);
        world.step(PhysicsWorld::TICK);
    }
    EXPECT_GT(world.pose(crate).position.x, 1.0f) << "the deck drags the crate along";
    run(world, 3.0f);
    EXPECT_NEAR(world.pose(crate).position.x, 2.0f, 0.4f) << "the deck standing, the crate stops on it";
    EXPECT_LT(glm::length(world.linear_velocity(crate)), 0.05f);
    // Placed once in the area, then left there.
    Pose inside = world.pose(deck);
    inside.position = {6, 0.5f, 0};
    world.set_pose(deck, inside);
    run(world, 1.0f);
    const auto found = world.bodies_in_area(area);
    // Only the deck is counted, because the zone's underside meets the ground at y = 0 and the
    // list may hold other bodies.
    EXPECT_EQ(std::count(found.begin(), found.end(), deck), 1);
}

TEST(PhysicsWorldAreas, AreaListsEachBodyInsideOnceAndOnlyWhatItsMaskHolds) {
    PhysicsWorld world;
    world.set_gravity({0, 0, 0});
    BodySettings zone = box_body(BodyKind::area, {0, 0, 0}, {2, 2, 2});
    zone.shapes.push_back(ShapePart{Shape::box({2, 2, 2}), Pose{{1, 0, 0}, {}}, "", false});   // overlapping parts
    zone.layer = layer_bit(5);
    zone.mask = PEDESTRIANS;
    const BodyHandle area = world.create_body(zone);
    // With no layers in their own masks these crates ignore one another, so they can stand close
    // without being pushed apart. Whether the area lists them then depends on its mask alone.
    const BodyHandle walker = world.create_body(crate_at({0.5f, 0, 0}, PEDESTRIANS, NO_LAYERS));
    const BodyHandle car = world.create_body(crate_at({-0.5f, 0, 0}, VEHICLES, NO_LAYERS));
    BodySettings leaving = crate_at({0, 0, 1}, PEDESTRIANS, NO_LAYERS);
    leaving.linear_velocity = {0, 0, 10};
    const BodyHandle runner = world.create_body(leaving);
    CharacterSettings player;
    player.position = {1, -1, 0};
    player.layer = PEDESTRIANS;
    CharacterBody standing(world, player);
    world.step(PhysicsWorld::TICK);

    auto inside = world.bodies_in_area(area);
    EXPECT_EQ(std::count(inside.begin(), inside.end(), walker), 1);
    EXPECT_EQ(std::count(inside.begin(), inside.end(), runner), 1);
    EXPECT_EQ(std::count(inside.begin(), inside.end(), car), 0);
    EXPECT_EQ(std::count(inside.begin(), inside.end(), standing.handle()), 1);
    // Areas are not solid and queries skip them unless asked.
    EXPECT_FALSE(world.cast_ray({{-5, 1.5f, 1.5f}, {5, 1.5f, 1.5f}, {}}));
    // The ray runs at y = 1.5, above the crates, whose tops are at 0.5, so the zone is what it
    // meets. The last filter field is what admits areas.
    EXPECT_TRUE(world.cast_ray({{-5, 1.5f, 1.5f}, {5, 1.5f, 1.5f}, {ALL_LAYERS, {}, true}}));

    run(world, 0.5f);
    inside = world.bodies_in_area(area);
    // After another 5 m the runner is past z = 6, well outside the zone's edge at 2. The walker
    // and the character remain, and the car was never listed because of its layer.
    EXPECT_EQ(inside.size(), 2u);
    EXPECT_EQ(std::count(inside.begin(), inside.end(), runner), 0);

    world.remove_body(walker);
    standing.set_position({10, 0, 0});
    // The walker is gone and the character stands at x = 10, beyond the zone's far side at 3. The
    // step lets the area's list take in both changes.
    world.step(PhysicsWorld::TICK);
    EXPECT_TRUE(world.bodies_in_area(area).empty());
}


TEST(PhysicsWorldMeasures, StepsAwakeBodiesAndPairsAreCounted) {
    PhysicsWorld world;
    add_ground(world);
    const BodyHandle crate = world.create_body(crate_at({0, 3, 0}));
    // Ten metres from the first crate, so the two never touch each other and the pairs counted
    // later are those with the ground.
    const BodyHandle other = world.create_body(crate_at({10, 3, 0}));
    ASSERT_FALSE(other.is_null());
    EXPECT_EQ(world.step_count(), 0u);
    world.step(PhysicsWorld::TICK);
    EXPECT_EQ(world.step_count(), 1u);
    // Zero is accepted because a step this small may take less than a microsecond.
    EXPECT_GE(world.last_step_usec(), 0);
    EXPECT_EQ(world.active_body_count(), 2);  // the ground is not a moving body
    EXPECT_EQ(world.collision_pair_count(), 0);  // both still in the air
    run(world, 2.0f);
    EXPECT_EQ(world.collision_pair_count(), 2);  // each crate on the ground
    // Once still, the crates fall asleep and no longer count as awake.
    run(world, 5.0f);
    ASSERT_TRUE(world.is_sleeping(crate));
    EXPECT_EQ(world.active_body_count(), 0);
}

}  // namespace
}  // namespace engine::physics
