/*
 * Checks a pedestrian that cars can push aside or run over, and the car sensor that decides
 * between those outcomes. Two groups of tests step pedestrians by hand, with no tree iteration, so
 * motion and timers advance solely through step. One of them also runs a physics world, to see
 * what the pedestrian's body stops. The sensor tests need no tree: they compare a mode and speed
 * with the contact they yield, and points with a turned box.
 */
#include "src/npc/pedestrian_stand_in.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/vehicles/npc_sensor.h"

namespace game {
namespace {

constexpr double TICK = 1.0 / 60.0;

// A car at the origin facing +z: its left-hand side is +x, its right −x.
class StandInTest : public ::testing::Test {
protected:
    PedestrianStandIn& stand(float x, float z) {
        auto* npc = tree.root()->emplace_child<PedestrianStandIn>();
        npc->set_global_position({x, 0.0f, z});
        return *npc;
    }
    void run(double seconds) {
        for (double t = 0.0; t < seconds; t += TICK) {
            for (const auto& c : tree.root()->get_children()) {
                if (auto* npc = dynamic_cast<PedestrianStandIn*>(c.get())) npc->step(TICK);
            }
        }
    }

    engine::SceneTree tree;
    engine::Node3D car{"Voiture"};
};

TEST_F(StandInTest, ADodgeStepsToTheSideOfTheCarItStandsOn) {
    struct Case {
        float x;         // m to the car's left (+x) or right
        // A 1.6 m dodge ends 1.6 m from the car's centre line, on the side already stood on; dead
        // centre goes right, to −1.6. From 1.5 a step to 1.6 would be just 0.1 m, yet 1.8 is
        // expected, a step of 0.3 m.
        float end_x;
    };
    for (const Case& c : {Case{-0.5f, -1.6f}, Case{0.0f, -1.6f}, Case{0.4f, 1.6f}, Case{1.5f, 1.8f}}) {
        PedestrianStandIn& npc = stand(c.x, 6.0f);
        npc.dodge(car, 1.6);
        EXPECT_TRUE(npc.is_in_state("Dodge"));
        run(0.2);
        // Dodging already: a second request changes nothing.
        npc.dodge(car, 5.0);
        run(0.3);
        EXPECT_NEAR(npc.global_position().x, c.end_x, 1e-3) << c.x;
        EXPECT_NEAR(npc.global_position().z, 6.0f, 1e-4);
        EXPECT_TRUE(npc.is_in_state("Idle"));
        // Out of the tree, this case's pedestrian is no longer stepped during the next cases.
        const auto gone = tree.root()->remove_child(&npc);
    }
}

TEST_F(StandInTest, PinnedOrDeadPedestriansDoNotStepAside) {
    PedestrianStandIn& pinned = stand(0.0f, 6.0f);
    pinned.pin();
    pinned.dodge(car);
    pinned.evade(car);
    EXPECT_TRUE(pinned.is_in_state("Idle"));
    PedestrianStandIn& dead = stand(0.0f, 8.0f);
    dead.kill({10.0f, 0.0f, 0.0f});
    dead.dodge(car);
    EXPECT_TRUE(dead.is_in_state("Dead"));
    EXPECT_EQ(dead.impact(), glm::vec3(10.0f, 0.0f, 0.0f));
    // Read before any step, so gravity has not yet changed the upward speed.
    EXPECT_FLOAT_EQ(dead.velocity().y, static_cast<float>(PedestrianStandIn::THROW_UP));
}

TEST_F(StandInTest, ARunOverPedestrianIsThrownLandsAndIsFreedTenSecondsLater) {
    PedestrianStandIn& npc = stand(0.0f, 6.0f);
    npc.kill({8.0f, 0.0f, 0.0f});
    run(0.5);
    EXPECT_GT(npc.global_position().y, 0.5f);
    run(2.0);
    EXPECT_FLOAT_EQ(npc.global_position().y, 0.0f);
    EXPECT_GT(npc.global_position().x, 8.0f);
    EXPECT_FALSE(npc.is_queued_for_deletion());
    // 0.5 + 2.0 + 7.6 s makes 10.1 s since the kill, just past the ten seconds.
    run(7.6);
    EXPECT_TRUE(npc.is_queued_for_deletion());
}

// A box the size of a car's nose dropped on a pedestrian's head: it rests there on a live one and
// falls through a run-over one, which a car must no longer run into.
TEST(StandInBody, ARunOverPedestrianNoLongerStopsWhatRunsIntoIt) {
    engine::render::RenderServer render(engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null});
    engine::physics::PhysicsWorld physics;
    // Installed before the trees are built, so that the pedestrian's body goes into this physics
    // world.
    engine::World3D::install(&render, &physics);
    for (const bool dead : {false, true}) {
        engine::SceneTree tree;
        auto* npc = tree.root()->emplace_child<PedestrianStandIn>();
        npc->set_global_position({0.0f, 0.0f, 0.0f});
        if (dead) {
            npc->kill({0.0f, 0.0f, 0.0f});
            for (double t = 0.0; t < 2.0; t += TICK) npc->step(TICK);
            ASSERT_FLOAT_EQ(npc->global_position().y, 0.0f);
        }
        engine::physics::BodySettings s;
        s.kind = engine::physics::BodyKind::rigid;
        s.mass = 50.0f;
        // The box's half-size is 0.5 m, so its underside starts half a metre above the head.
        s.pose.position = glm::vec3(0.0f, PedestrianStandIn::HEIGHT + 1.0f, 0.0f);
        s.shapes.push_back({engine::physics::Shape::box(glm::vec3(0.5f)), {}, "box", false});
        const engine::physics::BodyHandle box = physics.create_body(s);
        for (int i = 0; i < 120; ++i) physics.step(engine::physics::PhysicsWorld::TICK);
        const float bottom = physics.pose(box).position.y - 0.5f;
        if (dead) {
            // The world has no floor, so a box that nothing stops drops below y = 0.
            EXPECT_LT(bottom, 0.0f);
        } else {
            EXPECT_NEAR(bottom, PedestrianStandIn::HEIGHT, 0.1f);
        }
        // Both passes share one physics world; a box left behind would still be there in the
        // second.
        physics.remove_body(box);
    }
    // Clears the installed pointers before the local render server and physics world are
    // destroyed.
    engine::World3D::install(nullptr, nullptr);
}

TEST(NpcSensorContact, WhatAPedestrianInTheSensorUndergoes) {
    struct Case {
        const char* mode;
        double speed;
        const char* contact;
    };
    // In "injured" mode 4.0 still gives a dodge and 4.01 a kill, so the limit itself belongs to
    // the dodge.
    for (const Case& c : {Case{"injured", 0.2, ""}, Case{"injured", 2.0, "dodge"}, Case{"injured", 4.0, "dodge"},
                          Case{"injured", 4.01, "kill"}, Case{"dodge_and_recover", 30.0, "evade"},
                          Case{"dodge_and_recover", 0.1, ""}}) {
        EXPECT_EQ(NpcSensor::npc_contact(c.mode, c.speed), c.contact) << c.mode << " " << c.speed;
    }
}

TEST(NpcSensorContact, TheSensorBoxFollowsTheCar) {
    // A 1.8 × 1.2 × 4.4 m body grown by the margin: 1.2 m each side, 2.8 m ahead and behind.
    const NpcSensor sensor({0.0f, 0.6f, 0.0f}, glm::vec3(0.9f, 0.6f, 2.2f) + NpcSensor::MARGIN, false);
    EXPECT_NEAR(sensor.clearance(), 1.6, 1e-6);
    const engine::Transform3D turned{engine::Transform3D::yaw_basis(1.5707964f), {100.0f, 0.0f, 0.0f}};
    struct Case {
        glm::vec3 p;
        bool in;
    };
    // Turned to face +x: ahead is +x, its left −z.
    for (const Case& c : {Case{{102.9f, 0.0f, 0.0f}, true}, Case{{103.2f, 0.0f, 0.0f}, false}, Case{{100.0f, 0.0f, 1.4f}, true},
                          Case{{100.0f, 0.0f, -1.6f}, false}, Case{{100.0f, 5.0f, 0.0f}, false}}) {
        // Points at 2.9 m ahead and 1.4 m aside count as held although the box ends at 2.8 and 1.2
        // m, while 3.2 and 1.6 m do not: the check reaches somewhat past the box.
        EXPECT_EQ(sensor.holds(turned, c.p), c.in) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    }
}

}  // namespace
}  // namespace game
