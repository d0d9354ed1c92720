/*
 * Drives a capsule-shaped character through small physics worlds and checks where it ends up and
 * which contacts it reports. Tests build floors and walls from meshes or boxes, place the
 * character by its feet, and in most cases let walk() run the game's loop: choose a velocity, move
 * the body, step the world. Expected positions follow from the geometry, with a capsule radius of
 * 0.3 m and a height of 1.8 m. Contact flags are those of the latest move, so a test makes at
 * least one move before reading them.
 */
#include "engine/physics/character_body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace engine::physics {
namespace {

constexpr float DT = PhysicsWorld::TICK;
constexpr float GRAVITY = 9.8f * 2.0f;   // the player falls at twice the world's gravity
constexpr float PI = 3.14159265f;

// A floor made of one triangle mesh: the profile y(x) extruded across z in [-5, 5], cut into
// cells of about `cell` metres (0: one strip). Two points at the same x make an upright face.
BodyHandle add_profile(PhysicsWorld& world, const std::vector<glm::vec2>& profile, float cell = 0.0f) {
    std::vector<glm::vec2> points{profile.front()};
    for (std::size_t i = 1; i < profile.size(); ++i) {
        const glm::vec2 a = profile[i - 1], b = profile[i];
        // A cell of 0.15 cuts a 1 m span into 6 pieces, as 6.67 is rounded down. An upright face
        // spans 0 in x and would get no piece at all, losing its end point, hence the minimum of
        // 1.
        const int pieces = cell > 0.0f ? std::max(1, static_cast<int>(std::abs(b.x - a.x) / cell)) : 1;
        // Starts at 1 because the segment's first point is already in the list, as the end of the
        // one before.
        for (int k = 1; k <= pieces; ++k) points.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(pieces)));
    }
    const int strips = cell > 0.0f ? static_cast<int>(10.0f / cell) : 1;
    auto mesh = std::make_shared<TriangleMesh>();
    for (const glm::vec2 p : points) {
        // One row of strips + 1 vertices for each profile point, running from z = -5 to z = 5.
        for (int k = 0; k <= strips; ++k) mesh->vertices.push_back({p.x, p.y, -5.0f + 10.0f * static_cast<float>(k) / static_cast<float>(strips)});
    }
    const auto row = static_cast<std::uint32_t>(strips + 1);
    for (std::uint32_t i = 0; i + 1 < points.size(); ++i) {
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(strips); ++k) {
            // Vertex k of row i has index i * row + k. With one strip the first cell is a=0, b=1,
            // c=2, d=3, giving triangles 0 1 2 and 2 1 3. This winding turns the normals up when
            // the profile runs towards +x; keep that order in new profiles.
            const std::uint32_t a = i * row + k, b = a + 1, c = a + row, d = c + 1;
            mesh->indices.insert(mesh->indices.end(), {a, b, c, c, b, d});
        }
    }
    BodySettings settings;
    settings.shapes.push_back(ShapePart{Shape::triangle_mesh(mesh), {}, "", false});
    return world.create_body(settings);
}

// Takes half sizes, so a box centred at x = 3 with half.x = 1 has its near face at x = 2.
BodyHandle add_box(PhysicsWorld& world, glm::vec3 centre, glm::vec3 half, glm::quat rotation = {1, 0, 0, 0}) {
    BodySettings settings;
    settings.pose = Pose{centre, rotation};
    settings.shapes.push_back(ShapePart{Shape::box(half), {}, "", false});
    return world.create_body(settings);
}

// The position is that of the feet, not of the capsule's centre. The snap length is how far below
// the feet the floor may drop in one move without the body leaving it.
CharacterSettings walker_at(glm::vec3 feet, float snap = 0.4f) {
    CharacterSettings settings;
    settings.position = feet;
    settings.floor_snap_length = snap;
    return settings;
}

// What the player's ground and fall states do: on the floor the velocity is the wanted
// horizontal one with no gravity; in the air gravity adds up.
struct Walk {
    int ticks_off_floor = 0;
    float highest_in_air = -1e9f;
};

// Runs the loop for the given time, cut down to whole ticks, and counts the ticks that end off the
// floor. The target's y should be 0, as it is used unchanged while the body stands.
Walk walk(PhysicsWorld& world, CharacterBody& body, glm::vec3 target, float seconds) {
    Walk result;
    for (int i = 0; i < static_cast<int>(seconds / DT); ++i) {
        glm::vec3 v = target;
        // Builds on the vertical speed the last move left, so a fall speeds up from tick to tick.
        // On the floor no gravity is added, and snapping alone holds the body down.
        if (!body.is_on_floor()) v.y = body.velocity().y - GRAVITY * DT;
        body.set_velocity(v);
        body.move_and_slide(DT);
        world.step(DT);
        if (!body.is_on_floor()) {
            ++result.ticks_off_floor;
            // Stays at its very low start value if the body never leaves the floor.
            result.highest_in_air = std::max(result.highest_in_air, body.position().y);
        }
    }
    return result;
}

TEST(CharacterBodySlide, DrivenIntoAWallAtFortyFiveDegreesKeepsTheTangentialSpeed) {
    // One wall lined up with the axes and one turned, so that sliding is not tested on an axis
    // alone.
    for (const float wall_yaw : {0.0f, 0.5f}) {
        SCOPED_TRACE(wall_yaw);
        PhysicsWorld world;
        add_box(world, {0, -0.5f, 0}, {50, 0.5f, 50});
        // The wall's face passes 2 m from the origin with normal -n.
        const glm::vec3 n(std::cos(wall_yaw), 0.0f, -std::sin(wall_yaw));
        const glm::vec3 along(std::sin(wall_yaw), 0.0f, std::cos(wall_yaw));
        // The centre lies 3 m out and the half thickness is 1 m, which puts the face at 2 m.
        add_box(world, n * 3.0f + glm::vec3(0, 1, 0), {1, 2, 30}, glm::angleAxis(wall_yaw, glm::vec3(0, 1, 0)));
        CharacterBody body(world, walker_at({0, 0, 0}));
        // A short downward move makes the body find the floor, which it does not report before its
        // first move.
        body.set_velocity({0, -1, 0});
        body.move_and_slide(DT);
        ASSERT_TRUE(body.is_on_floor());

        const float speed = 5.0f;
        // n + along has length sqrt(2), so the speed is 5 m/s in total and about 3.54 m/s along
        // each direction.
        const glm::vec3 target = (n + along) * (speed / std::sqrt(2.0f));
        walk(world, body, target, 1.0f);   // reaches the wall within 0.6 s
        // Measuring starts only once the body is at the wall, so the run-up does not count.
        const glm::vec3 before = body.position();
        walk(world, body, target, 1.0f);
        const glm::vec3 travelled = body.position() - before;

        const float tangential = speed / std::sqrt(2.0f);
        EXPECT_NEAR(glm::dot(travelled, along), tangential, 0.03f * tangential);
        EXPECT_NEAR(glm::dot(travelled, n), 0.0f, 0.01f);
        // The body's axis stops one capsule radius short of the face.
        EXPECT_NEAR(glm::dot(body.position(), n), 2.0f - 0.3f, 0.01f);
        EXPECT_NEAR(glm::dot(body.velocity(), along), tangential, 1e-3f);
        EXPECT_NEAR(glm::dot(body.velocity(), n), 0.0f, 1e-3f);
        EXPECT_TRUE(body.is_on_wall());
        EXPECT_TRUE(body.is_on_floor());
        EXPECT_NEAR(glm::dot(body.wall_normal(), -n), 1.0f, 1e-3f);
        EXPECT_NEAR(glm::dot(body.last_slide_normal(), -n), 1.0f, 1e-3f);
        EXPECT_NEAR(body.position().y, 0.0f, 0.01f);
    }
}

TEST(CharacterBodySlide, AirborneBodySlidesAlongAWallItFallsAgainst) {
    PhysicsWorld world;
    add_box(world, {3, 0, 0}, {1, 20, 20});
    CharacterBody body(world, walker_at({1.5f, 5, 0}));
    for (int i = 0; i < 30; ++i) {
        // The push towards the wall is renewed each tick because sliding removes it, while the
        // vertical speed carries over and grows.
        body.set_velocity({4.0f, body.velocity().y - GRAVITY * DT, 1.0f});
        body.move_and_slide(DT);
    }
    EXPECT_TRUE(body.is_on_wall());
    EXPECT_FALSE(body.is_on_floor());
    EXPECT_NEAR(body.velocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(body.velocity().z, 1.0f, 1e-3f);
    EXPECT_LT(body.velocity().y, -8.0f);   // the wall does not hold it up
    EXPECT_NEAR(body.position().x, 2.0f - 0.3f, 0.01f);
}

TEST(CharacterBodyFloor, StaysSnappedWalkingDownASlopeAndOffAStep) {
    const float slope = 20.0f * PI / 180.0f;
    struct Case {
        const char* name;
        std::vector<glm::vec2> profile;
        float end_height;
    };
    // The slope drops 6 * tan(20 degrees), about 2.18 m, and stays under the 45 degree limit. Each
    // step of 0.3 m is below the 0.4 m snap length, so the body should be brought down without a
    // single tick in the air.
    const std::vector<Case> cases = {
        {"20 degree slope", {{-10, 0}, {2, 0}, {8, -6 * std::tan(slope)}, {30, -6 * std::tan(slope)}},
         -6 * std::tan(slope)},
        {"0.3 m step down", {{-10, 0}, {3, 0}, {3, -0.3f}, {30, -0.3f}}, -0.3f},
        {"two 0.3 m steps", {{-10, 0}, {3, 0}, {3, -0.3f}, {4, -0.3f}, {4, -0.6f}, {30, -0.6f}}, -0.6f},
    };
    // A finely cut mesh holds more triangles near the body than a move gathers at once, so the
    // same walks also go through the world's own queries.
    for (const float cell : {0.0f, 0.15f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(cell);
            PhysicsWorld world;
            add_profile(world, c.profile, cell);
            // Placed just above the ground and given 0.2 s to settle, so the walk starts from a
            // real floor contact.
            CharacterBody body(world, walker_at({0, 0.01f, 0}));
            walk(world, body, {0, 0, 0}, 0.2f);
            ASSERT_TRUE(body.is_on_floor());
            const Walk w = walk(world, body, {5, 0, 0}, 2.0f);
            EXPECT_EQ(w.ticks_off_floor, 0);
            EXPECT_NEAR(body.position().y, c.end_height, 0.01f);
            // 2 s at 5 m/s makes 10 m measured horizontally. Were the speed kept along the slope
            // instead, the body would end near 9.6 m, outside the tolerance.
            EXPECT_NEAR(body.position().x, 10.0f, 0.3f);
            EXPECT_NEAR(body.floor_normal().y, 1.0f, 1e-3f);
        }
    }
}

TEST(CharacterBodyFloor, FloorNormalFollowsTheSlope) {
    PhysicsWorld world;
    const float slope = 20.0f * PI / 180.0f;
    add_profile(world, {{-10, 0}, {0, 0}, {20, -20 * std::tan(slope)}});
    CharacterBody body(world, walker_at({0, 0.01f, 0}));
    walk(world, body, {0, 0, 0}, 0.2f);
    walk(world, body, {5, 0, 0}, 1.0f);
    ASSERT_TRUE(body.is_on_floor());
    // The ground falls towards +x, so its normal leans that way.
    EXPECT_NEAR(body.floor_normal().x, std::sin(slope), 1e-3f);
    EXPECT_NEAR(body.floor_normal().y, std::cos(slope), 1e-3f);
    // The capsule's lowest point rides above the slope by r (1 / cos - 1).
    const float lift = 0.3f * (1.0f / std::cos(slope) - 1.0f);
    EXPECT_NEAR(body.position().y, -body.position().x * std::tan(slope) + lift, 0.005f);
}

TEST(CharacterBodyFloor, ClimbsOnlySlopesWithinTheMaximumFloorAngle) {
    struct Case {
        float degrees;
        bool climbs;
    };
    // Two angles on each side of the 45 degree limit, which the assertion below confirms as the
    // default.
    for (const Case c : {Case{30.0f, true}, Case{40.0f, true}, Case{50.0f, false}, Case{70.0f, false}}) {
        SCOPED_TRACE(c.degrees);
        PhysicsWorld world;
        const float rise = 8.0f * std::tan(c.degrees * PI / 180.0f);
        add_profile(world, {{-10, 0}, {2, 0}, {10, rise}, {30, rise}});
        CharacterBody body(world, walker_at({0, 0.01f, 0}));
        ASSERT_NEAR(body.floor_max_angle(), PI / 4.0f, 1e-4f);
        walk(world, body, {0, 0, 0}, 0.2f);
        walk(world, body, {5, 0, 0}, 3.0f);
        if (c.climbs) {
            EXPECT_GT(body.position().y, 2.0f);
        } else {
            EXPECT_LT(body.position().y, 0.05f);
            // The round side of the capsule meets the slope before the feet reach its foot at x =
            // 2. The steep slope counts as a wall while the flat ground is still the floor, so
            // both flags hold.
            EXPECT_LT(body.position().x, 2.0f);
            EXPECT_TRUE(body.is_on_floor());
            EXPECT_TRUE(body.is_on_wall());
        }
    }
}

TEST(CharacterBodyFloor, PushingIntoASteepSlopeInTheAirSlidesDownIt) {
    PhysicsWorld world;
    const float rise = 8.0f * std::tan(60.0f * PI / 180.0f);
    add_profile(world, {{-10, 0}, {2, 0}, {10, rise}, {30, rise}});
    CharacterBody body(world, walker_at({1.5f, 1.5f, 0}));   // in the air, against the slope
    // The push of 5 m/s into the slope is renewed each tick; it must neither hold the body up nor
    // turn into a climb.
    walk(world, body, {5, 0, 0}, 3.0f);
    EXPECT_LT(body.position().y, 0.05f);
    EXPECT_TRUE(body.is_on_floor());
}

TEST(CharacterBodyFloor, LeavesTheFloorOffALedgeAndLandsBelow) {
    PhysicsWorld world;
    // The 2 m drop is far beyond the snap length, so the body must fall here instead of being
    // pulled down.
    add_profile(world, {{-10, 2}, {3, 2}, {3, 0}, {30, 0}});
    CharacterBody body(world, walker_at({0, 2.01f, 0}));
    walk(world, body, {0, 0, 0}, 0.2f);
    ASSERT_TRUE(body.is_on_floor());
    const Walk w = walk(world, body, {5, 0, 0}, 2.0f);
    EXPECT_GT(w.ticks_off_floor, 10);     // about 0.45 s of fall from 2 m
    EXPECT_GT(w.highest_in_air, 1.5f);    // left the floor at the top, not on the way down
    EXPECT_TRUE(body.is_on_floor());
    EXPECT_NEAR(body.position().y, 0.0f, 0.01f);
    // Landing must clear the fall speed.
    EXPECT_NEAR(body.velocity().y, 0.0f, 1e-4f);
}

TEST(CharacterBodyFloor, FallingOntoASlopeStopsThereAndStandingStillDoesNotSlide) {
    PhysicsWorld world;
    add_profile(world, {{-10, 10 * std::tan(0.5f)}, {10, -10 * std::tan(0.5f)}});   // about 29 degrees
    CharacterBody body(world, walker_at({0, 1.0f, 0}));
    // A fall of 1 m takes about 0.32 s, which leaves the rest of the second for standing on the
    // slope.
    walk(world, body, {0, 0, 0}, 1.0f);
    ASSERT_TRUE(body.is_on_floor());
    const glm::vec3 landed = body.position();
    walk(world, body, {0, 0, 0}, 1.0f);
    EXPECT_NEAR(glm::length(body.position() - landed), 0.0f, 0.005f);
    // The body came straight down at x = 0, so any offset here would mean that the landing slid it
    // downhill.
    EXPECT_NEAR(landed.x, 0.0f, 0.01f);
}

TEST(CharacterBodyFloor, IsCarriedByMovingTreadsAndMovingDecks) {
    for (const bool deck : {false, true}) {
        SCOPED_TRACE(deck ? "kinematic deck moving east" : "static treads moving north");
        PhysicsWorld world;
        BodySettings floor;
        floor.kind = deck ? BodyKind::kinematic : BodyKind::static_body;
        floor.pose.position = {0, -0.5f, 0};
        floor.shapes.push_back(ShapePart{Shape::box({20, 0.5f, 20}), {}, "", false});
        // Both carriers get this velocity, yet the deck is expected to carry the body by its own
        // motion only: the surface velocity counts for the static floor alone.
        floor.surface_velocity = {0, 0, -1};
        const BodyHandle carrier = world.create_body(floor);
        CharacterBody body(world, walker_at({0, 0, 0}));
        walk(world, body, {0, 0, 0}, 0.2f);
        const glm::vec3 start = body.position();
        const glm::vec3 expected = deck ? glm::vec3(2, 0, 0) : glm::vec3(0, 0, -1);
        for (int i = 0; i < 60; ++i) {
            // The deck moves before the body does, so the body's move sees it at its new place.
            if (deck) world.set_pose(carrier, Pose{world.pose(carrier).position + expected * DT, {}});
            body.set_velocity({0, 0, 0});
            body.move_and_slide(DT);
            world.step(DT);
        }
        EXPECT_TRUE(body.is_on_floor());
        EXPECT_EQ(body.floor_body(), carrier);
        EXPECT_NEAR(glm::length(body.platform_velocity() - expected), 0.0f, 1e-3f);
        // One tick behind a deck that only tells its speed once it has moved.
        const float lag = deck ? glm::length(expected) * DT : 0.0f;
        EXPECT_NEAR(glm::length(body.position() - start - expected), lag, 0.01f);
        EXPECT_EQ(body.velocity(), glm::vec3(0.0f));   // carried, not pushed
    }
}

TEST(CharacterBodyCeiling, HeadHitStopsTheRise) {
    PhysicsWorld world;
    add_box(world, {0, -0.5f, 0}, {10, 0.5f, 10});
    add_box(world, {0, 2.5f, 0}, {10, 0.25f, 10});   // ceiling underside at 2.25 m
    CharacterBody body(world, walker_at({0, 0, 0}));
    body.set_velocity({0, 6, 0});
    // The velocity is set once and no gravity is added. The head starts at 1.8 m and has 0.45 m to
    // go at about 0.1 m per tick, so it hits on the fifth; the limit of 10 only keeps a miss from
    // looping forever.
    for (int i = 0; i < 10 && !body.is_on_ceiling(); ++i) body.move_and_slide(DT);
    EXPECT_TRUE(body.is_on_ceiling());
    EXPECT_LE(body.velocity().y, 0.0f);
    EXPECT_NEAR(body.position().y + 1.8f, 2.25f, 0.01f);
}

TEST(CharacterBodyExceptions, ExceptedBodyAndMaskedLayersAreWalkedThrough) {
    PhysicsWorld world;
    add_box(world, {0, -0.5f, 0}, {50, 0.5f, 50});
    const BodyHandle door = add_box(world, {2, 1, 0}, {0.1f, 1, 2});
    BodySettings crowd;
    crowd.kind = BodyKind::kinematic;
    // A layer the character's default mask leaves out, so this body blocks nothing until the mask
    // is widened below.
    crowd.layer = layer_bit(3);
    crowd.pose.position = {4, 1, 0};
    crowd.shapes.push_back(ShapePart{Shape::box({0.1f, 1, 2}), {}, "", false});
    ASSERT_FALSE(world.create_body(crowd).is_null());
    CharacterBody body(world, walker_at({0, 0, 0}));
    walk(world, body, {0, 0, 0}, 0.1f);

    // Unblocked, this would carry the body 2.5 m, past the door's face at 1.9 m.
    walk(world, body, {5, 0, 0}, 0.5f);
    EXPECT_NEAR(body.position().x, 1.9f - 0.3f, 0.01f);   // blocked by the door

    body.add_collision_exception(door);
    walk(world, body, {5, 0, 0}, 1.0f);
    EXPECT_GT(body.position().x, 4.5f);   // the door is excepted, the crowd is not on its mask

    body.remove_collision_exception(door);
    body.set_mask(layer_bit(1) | layer_bit(3));
    // The body is beyond the door by now and has to go back in front of it to be blocked again.
    body.set_position({0, 0, 0});
    walk(world, body, {5, 0, 0}, 1.0f);
    EXPECT_NEAR(body.position().x, 1.9f - 0.3f, 0.01f);
}

TEST(CharacterBodyRecovery, PlacedInsideABoxIsPushedOutOnTheNextMove) {
    PhysicsWorld world;
    add_box(world, {0, -0.5f, 0}, {50, 0.5f, 50});
    CharacterBody body(world, walker_at({0, 0, 0}));
    // The crate covers x from 0 to 1 and stands on the ground, so half of the capsule at the
    // origin is inside it.
    const BodyHandle crate = add_box(world, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    // With no velocity, any change of position can only come from being pushed out.
    body.set_velocity({0, 0, 0});
    body.move_and_slide(DT);
    body.move_and_slide(DT);
    // A slightly smaller capsule in the body's place touches neither the crate nor the ground.
    const std::array<BodyHandle, 1> self{body.handle()};
    std::array<OverlapHit, 4> hits{};
    // The query places the capsule by its centre, half the height of 1.8 m above the feet.
    const Pose inside{body.position() + glm::vec3(0, 0.9f, 0), {}};
    // The body itself is excluded, since it fills this very place and would be reported as a hit.
    EXPECT_EQ(world.overlap({QueryShape::capsule(0.295f, 1.79f), inside, QueryFilter{ALL_LAYERS, self, false}}, hits), 0);
    EXPECT_GT(glm::length(body.position() - glm::vec3(0, 0, 0)), 0.2f);
    (void)crate;
}

// A block of the city: the ground and the buildings are shapes of one body.
TEST(CharacterBodyRecovery, WallsAndBuildingsOfAManyShapedBodyStopAndPushOutTheBody) {
    PhysicsWorld world;
    BodySettings block;
    block.shapes.push_back(ShapePart{Shape::box({50, 0.5f, 50}), Pose{{0, -0.5f, 0}, {}}, "sol", false});
    for (int i = 0; i < 6; ++i) {
        // Centres lie at x = 2, 6, 10 and so on up to 22. Each building is 2 m wide, so the first
        // has its near face at x = 1.
        const glm::vec3 at{2.0f + 4.0f * static_cast<float>(i), 3.0f, 0.0f};
        block.shapes.push_back(ShapePart{Shape::box({1, 3, 1}), Pose{at, {}}, "", false});
    }
    const BodyHandle tile = world.create_body(block);
    CharacterBody body(world, walker_at({-3, 0, 0}));
    // Unblocked, the walk would end at x = 3, on the far side of the first building.
    walk(world, body, {3, 0, 0}, 2.0f);
    EXPECT_NEAR(body.position().x, 1.0f - 0.3f, 0.01f);
    EXPECT_TRUE(body.is_on_floor());
    EXPECT_EQ(body.floor_body(), tile);

    // Put half inside the third building, it is pushed out of it.
    body.set_position({9.4f, 0, 0});
    body.set_velocity({0, 0, 0});
    body.move_and_slide(DT);
    body.move_and_slide(DT);
    const std::array<BodyHandle, 1> self{body.handle()};
    std::array<OverlapHit, 4> hits{};
    const Pose inside{body.position() + glm::vec3(0, 0.9f, 0), {}};
    EXPECT_EQ(world.overlap({QueryShape::capsule(0.295f, 1.79f), inside, QueryFilter{ALL_LAYERS, self, false}}, hits), 0);
}

}  // namespace
}  // namespace engine::physics
