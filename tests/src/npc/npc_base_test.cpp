/*
 * Checks one pedestrian body from the moment it enters the scene until it is freed: its states,
 * wandering, side steps, death and distance tier. Each test places bodies with the fixture's
 * stand(), gives an order such as change_state, dodge or kill, advances time with run(), then
 * reads back position and state. The collision test steps the physics world directly, and the tier
 * tests call a single frame by hand. Expected times and distances are tight, so changing a speed,
 * a pause or a duration in the body usually means reworking the numbers here.
 */
#include "src/npc/npc_base.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_state_machine.h"
#include "src/npc/npc_states.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

using BodyTest = NpcFixture;

TEST_F(BodyTest, EnteringTheSceneJoinsTheGroupAndHoldsTheTenStatesStartingIdle) {
    NPCBase& npc = stand(0.0f, 0.0f);
    EXPECT_EQ(tree.first_in_group<NPCBase>("npc"), &npc);
    ASSERT_NE(npc.state_machine(), nullptr);
    const std::vector<std::string_view> names = npc.state_machine()->state_names();
    // Vectors compare element by element, so the order in which the states are registered counts
    // as well as their names.
    const std::vector<std::string_view> expected = {"Idle",   "Walking", "Fleeing", "Dead",      "Stroll",
                                                    "Wait",   "Escape",  "Stagger", "Knockdown", "Fight"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(npc.current_state(), "Idle");
    EXPECT_EQ(npc.collision_layer(), NPCBase::LAYER);
}

TEST_F(BodyTest, AnUnconfiguredBodyWandersIdleThenWalksAtTheWalkSpeed) {
    NPCBase& npc = stand(3.0f, -2.0f);
    const auto* idle = dynamic_cast<const NpcIdleState*>(npc.state_machine()->current_state());
    ASSERT_NE(idle, nullptr);
    // The pause differs from body to body, so it is read back and the later runs are timed from
    // it: one ends 0.05 s before it expires, the next 0.05 s after.
    const double pause = idle->pause_left();
    EXPECT_GE(pause, 2.0);
    EXPECT_LE(pause, 8.0);
    const glm::vec3 start = npc.global_position();
    // It stands until the pause is over, then walks to a point 10 to 50 m away.
    run(pause - 0.05);
    EXPECT_TRUE(npc.is_in_state("Idle"));
    EXPECT_LT(glm::length(npc.global_position() - start), 0.01f);
    run(0.1);
    ASSERT_TRUE(npc.is_in_state("Walking"));
    const glm::vec3 target = npc.target_position();
    const float away = std::hypot(target.x - start.x, target.z - start.z);
    EXPECT_GE(away, 10.0f);
    EXPECT_LE(away, 50.0f);
    const glm::vec3 before = npc.global_position();
    run(1.0);
    const glm::vec3 moved = npc.global_position() - before;
    EXPECT_NEAR(std::hypot(moved.x, moved.z), 2.5f, 0.1f);
    EXPECT_NEAR(npc.global_position().y, 0.0f, 0.05f);
    // Facing where it goes: its forward axis is its −z.
    const glm::vec3 forward = -npc.global_transform().basis[2];
    // A dot product above 0.99 allows about 8 degrees between facing and movement.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(forward.x, 0.0f, forward.z)), glm::normalize(glm::vec3(moved.x, 0.0f, moved.z))), 0.99f);
    // Within a metre of the target it idles again.
    run(away / 2.5 + 0.5);
    // Arrival comes about (away - 1) / 2.5 s after the walk began and this check about 1.95 s
    // after that, just under the shortest pause of 2 s, so the body cannot have set off again.
    EXPECT_TRUE(npc.is_in_state("Idle"));
    EXPECT_LT(std::hypot(npc.global_position().x - target.x, npc.global_position().z - target.z), 1.05f);
}

TEST_F(BodyTest, ASideStepGoesToTheSideOfTheCarItStandsOnWithoutAQueue) {
    // A car at the origin facing +z: its local +x is its left-hand side.
    engine::Node3D car("Voiture");
    struct Case {
        float x;       // m along the car's +x
        float end_x;
    };
    // With 1.6 m of clearance asked for, -1.0 ends at -1.6. From -1.5 only 0.1 m is missing, yet
    // the body still moves 0.3 m, to -1.8. Standing exactly on the car's axis counts as the +x
    // side.
    for (const Case& c : {Case{-1.0f, -1.6f}, Case{-1.5f, -1.8f}, Case{0.0f, 1.6f}, Case{0.4f, 1.6f}}) {
        NPCBase& npc = stand(c.x, 6.0f);
        npc.change_state("Wait");
        npc.dodge(car, 1.6);
        run(0.2);
        // Stepping aside already: a second request changes nothing.
        npc.dodge(car, 5.0);
        run(0.3);
        // An end at 5 m would mean the second request had replaced the first.
        EXPECT_NEAR(npc.global_position().x, c.end_x, 1e-3) << c.x;
        EXPECT_NEAR(npc.global_position().z, 6.0f, 1e-4);
        EXPECT_EQ(npc.dodge_left(), 0.0);
    }
}

TEST_F(BodyTest, AnEvasionMayReplaceAStepAsideButNotTheOtherWayRound) {
    engine::Node3D car("Voiture");
    NPCBase& npc = stand(1.0f, 6.0f);
    npc.change_state("Wait");
    npc.dodge(car, 1.6);
    npc.evade(car, 1.6);
    EXPECT_TRUE(npc.evading());
    EXPECT_NEAR(npc.dodge_left(), NPCBase::EVADE_TIME, 1e-9);
    npc.dodge(car, 1.6);
    // The refused step aside must leave the evasion's remaining time untouched, neither restarted
    // nor lengthened.
    EXPECT_NEAR(npc.dodge_left(), NPCBase::EVADE_TIME, 1e-9);
    run(0.2);
    EXPECT_FALSE(npc.evading());
    EXPECT_NEAR(npc.global_position().x, 1.6f, 1e-3);
}

TEST_F(BodyTest, PinnedSeatedOrDeadBodiesDoNotStepAside) {
    engine::Node3D car("Voiture");
    NPCBase& pinned = stand(0.0f, 6.0f);
    pinned.pin();
    NPCBase& seated = stand(2.0f, 6.0f);
    seated.sit_at({glm::mat3(1.0f), {2.0f, 0.0f, 6.0f}});
    NPCBase& dead = stand(4.0f, 6.0f);
    dead.kill({10.0f, 0.0f, 0.0f});
    for (NPCBase* npc : {&pinned, &seated, &dead}) {
        // Both requests are tried, since an evasion can override a step aside but not these three
        // conditions.
        npc->dodge(car);
        npc->evade(car);
        EXPECT_EQ(npc->dodge_left(), 0.0);
    }
    // The refused requests must also leave the throw from the kill intact.
    EXPECT_EQ(dead.impact_velocity, glm::vec3(10.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(dead.velocity().y, NpcDeadState::THROW_UP);
}

TEST_F(BodyTest, ARunOverBodyIsThrownLandsAndIsFreedTenSecondsLater) {
    NPCBase& npc = stand(0.0f, 6.0f);
    npc.kill({8.0f, 0.0f, 0.0f});
    // The layer is cleared inside kill() itself, before any tick has run.
    EXPECT_EQ(npc.collision_layer(), engine::physics::NO_LAYERS);
    run(0.3);
    EXPECT_GT(npc.global_position().y, 0.5f);
    run(2.0);
    EXPECT_NEAR(npc.global_position().y, 0.0f, 1e-4);
    EXPECT_GT(npc.global_position().x, 3.0f);
    // Killing a dead body again changes nothing.
    npc.kill({0.0f, 0.0f, -30.0f});
    // The first impact is kept. The second kill, at 2.3 s, must not restart the countdown either:
    // the body is still there at 9.9 s and queued for deletion at 10.05 s, both counted from the
    // first.
    EXPECT_EQ(npc.impact_velocity, glm::vec3(8.0f, 0.0f, 0.0f));
    run(7.6);
    EXPECT_FALSE(npc.is_queued_for_deletion());
    run(0.15);
    EXPECT_TRUE(npc.is_queued_for_deletion());
}

// A box the size of a car's nose dropped on a body's head rests there on a live one and falls
// through a run-over one, which a car must no longer run into.
TEST_F(BodyTest, ARunOverBodyNoLongerStopsWhatRunsIntoIt) {
    for (const bool dead : {false, true}) {
        // The dead body stands 10 m away, clear of the live one from the first pass.
        NPCBase& npc = stand(dead ? 10.0f : 0.0f, 0.0f);
        npc.change_state("Wait");
        if (dead) npc.kill();
        engine::physics::BodySettings s;
        s.kind = engine::physics::BodyKind::rigid;
        s.mass = 50.0f;
        // The box reaches 0.5 m either side of its centre, so it starts with a gap of 0.5 m above
        // the head.
        s.pose.position = npc.global_position() + glm::vec3(0.0f, npc.settings().height + 1.0f, 0.0f);
        s.shapes.push_back({engine::physics::Shape::box(glm::vec3(0.5f)), {}, "box", false});
        const engine::physics::BodyHandle box = physics.create_body(s);
        // Only the physics world advances, so the body's own states do not run while the box
        // falls.
        for (int i = 0; i < 120; ++i) physics.step(engine::physics::PhysicsWorld::TICK);
        const float bottom = physics.pose(box).position.y - 0.5f;
        if (dead) {
            EXPECT_LT(bottom, 0.1f);
        } else {
            EXPECT_NEAR(bottom, npc.settings().height, 0.1f);
        }
        physics.remove_body(box);
    }
}

TEST_F(BodyTest, TheTierFollowsTheCameraFromTheFirstFrame) {
    struct Case {
        glm::vec3 camera;   // the camera looks along −z from there
        int tier;
    };
    // The body stands at the origin: 2 m behind the camera, 40 m ahead of it, 5 m behind it.
    for (const Case& c : {Case{{0.0f, 1.0f, -2.0f}, 0}, Case{{0.0f, 1.0f, 40.0f}, 1}, Case{{0.0f, 1.0f, -5.0f}, 2},
                          Case{{0.0f, 1.0f, 20.0f}, 0}}) {
        auto* camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->set_global_position(c.camera);
        camera->make_current();
        NPCBase& npc = stand(0.0f, 0.0f);
        // One frame must be enough to set the tier, without waiting for a periodic check.
        npc.frame(TICK);
        EXPECT_EQ(npc.tier(), c.tier) << c.camera.z;
        // The wait before the next check is a fixed step plus a variable extra, bounded here at
        // both ends.
        EXPECT_GE(npc.check_timer(), NPCBase::CHECK_STEP);
        EXPECT_LE(npc.check_timer(), NPCBase::CHECK_STEP + NPCBase::CHECK_JITTER);
        camera->queue_free();
        // Taking the camera out at once, ahead of the deferred deletion, keeps it from lingering
        // into the next case.
        tree.root()->remove_child(camera).reset();
    }
}

TEST_F(BodyTest, WithoutACameraTheBodyIsNear) {
    NPCBase& npc = stand(0.0f, 0.0f);
    npc.frame(TICK);
    // With nothing to measure distance from, the body falls back to tier 0, the same as one close
    // to the camera.
    EXPECT_EQ(npc.tier(), 0);
}

}  // namespace
}  // namespace game
