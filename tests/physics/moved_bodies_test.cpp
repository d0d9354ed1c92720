// Bodies that do not move by themselves keep their broadphase boxes from step to step; code that
// moves, teleports or re-enables them must leave rays, overlaps and contacts seeing them where
// they now are.
#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"

namespace engine::physics {
namespace {

constexpr LayerMask WORLD = layer_bit(1);

// A long plank, in one shape or in two halves: turned a quarter about y it covers other ground,
// so a box kept from before the turn would miss it.
BodySettings plank(BodyKind kind, int pieces = 1) {
    BodySettings settings;
    settings.kind = kind;
    if (pieces == 1) {
        settings.shapes.push_back(ShapePart{Shape::box({3.0f, 0.25f, 0.5f}), {}, "planche", false});
    } else {
        settings.shapes.push_back(ShapePart{Shape::box({1.5f, 0.25f, 0.5f}), Pose{{-1.5f, 0, 0}, {}}, "gauche", false});
        settings.shapes.push_back(ShapePart{Shape::box({1.5f, 0.25f, 0.5f}), Pose{{1.5f, 0, 0}, {}}, "droite", false});
    }
    settings.layer = WORLD;
    settings.mask = WORLD;
    return settings;
}

BodySettings crate_at(glm::vec3 position) {
    BodySettings settings;
    settings.kind = BodyKind::rigid;
    settings.pose.position = position;
    settings.shapes.push_back(ShapePart{Shape::box({0.4f, 0.4f, 0.4f}), {}, "", false});
    settings.layer = WORLD;
    settings.mask = WORLD;
    settings.mass = 10.0f;
    settings.max_contacts_reported = 4;
    return settings;
}

void run(PhysicsWorld& world, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) world.step(PhysicsWorld::TICK);
}

std::optional<RayHit> ray_down(const PhysicsWorld& world, float x, float z) {
    return world.cast_ray({{x, 10, z}, {x, -10, z}, {}});
}

bool touches(const PhysicsWorld& world, BodyHandle body, BodyHandle other) {
    const auto contacts = world.contacts(body);
    return std::any_of(contacts.begin(), contacts.end(), [other](const Contact& c) { return c.other == other; });
}

enum class Move { set_pose, while_disabled };

struct MoveCase {
    const char* name;
    BodyKind kind;
    int pieces;
    Move move;
};

constexpr std::array<MoveCase, 8> MOVE_CASES{{
    {"statique, placé", BodyKind::static_body, 1, Move::set_pose},
    {"cinématique, placé", BodyKind::kinematic, 1, Move::set_pose},
    {"statique en deux, placé", BodyKind::static_body, 2, Move::set_pose},
    {"cinématique en deux, placé", BodyKind::kinematic, 2, Move::set_pose},
    {"statique, déplacé désactivé", BodyKind::static_body, 1, Move::while_disabled},
    {"cinématique, déplacé désactivé", BodyKind::kinematic, 1, Move::while_disabled},
    {"statique en deux, déplacé désactivé", BodyKind::static_body, 2, Move::while_disabled},
    {"cinématique en deux, déplacé désactivé", BodyKind::kinematic, 2, Move::while_disabled},
}};

TEST(PhysicsWorldMovedBodies, RaysOverlapsAndContactsFindAMovedBodyAtItsNewPlace) {
    const Pose moved{{30, 1, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))};
    for (const MoveCase& c : MOVE_CASES) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        const BodyHandle body = world.create_body(plank(c.kind, c.pieces));
        // Long enough for the broadphase to file the unmoved body away as resting.
        run(world, 2.0f);

        if (c.move == Move::while_disabled) world.set_shape_disabled(body, 0, true);
        world.set_pose(body, moved);
        if (c.move == Move::while_disabled) world.set_shape_disabled(body, 0, false);

        // Seen at once, before any step: the end of the plank now lies along z.
        const auto far_end = ray_down(world, 30, 2.5f);
        ASSERT_TRUE(far_end);
        EXPECT_EQ(far_end->body, body);
        EXPECT_EQ(far_end->shape, 0);
        EXPECT_NEAR(far_end->point.y, 1.25f, 1e-3f);
        EXPECT_FALSE(ray_down(world, 2.5f, 0)) << "nothing is left where it stood";
        EXPECT_FALSE(ray_down(world, 32.5f, 0)) << "nor where its unturned box would reach";
        std::array<OverlapHit, 4> hits{};
        const int found = world.overlap({QueryShape::sphere(0.2f), Pose{{30, 1, -2.5f}, {}}, {}}, hits);
        ASSERT_EQ(found, 1);
        EXPECT_EQ(hits[0].body, body);

        // Steps later a crate dropped on it rests on it there.
        run(world, 0.5f);
        const BodyHandle crate = world.create_body(crate_at({30, 2.5f, 2.0f}));
        run(world, 1.5f);
        EXPECT_NEAR(world.pose(crate).position.y, 1.65f, 0.02f);
        EXPECT_TRUE(touches(world, crate, body));
    }
}

TEST(PhysicsWorldMovedBodies, SleepingBodyTeleportedIsFoundAndLandsAtItsNewPlace) {
    PhysicsWorld world;
    BodySettings ground = plank(BodyKind::static_body);
    ground.shapes[0].shape = Shape::box({20, 0.5f, 20});
    ground.pose.position = {0, -0.5f, 0};
    const BodyHandle floor = world.create_body(ground);
    const BodyHandle crate = world.create_body(crate_at({0, 0.4f, 0}));
    run(world, 4.0f);
    ASSERT_TRUE(world.is_sleeping(crate));

    world.set_pose(crate, Pose{{10, 3, 0}, {}});
    const auto hit = ray_down(world, 10, 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, crate);
    EXPECT_NEAR(hit->point.y, 3.4f, 1e-3f);
    EXPECT_EQ(ray_down(world, 0, 0)->body, floor);

    run(world, 2.0f);
    EXPECT_NEAR(world.pose(crate).position.x, 10.0f, 1e-3f);
    EXPECT_NEAR(world.pose(crate).position.y, 0.4f, 0.02f);
    EXPECT_TRUE(touches(world, crate, floor));
}

}  // namespace
}  // namespace engine::physics
