#include "src/vehicles/npc_sensor.h"

#include <gtest/gtest.h>

#include <memory>

#include "src/npc/npc_body_view.h"
#include "tests/src/npc/npc_fixture.h"

namespace game {
namespace {

TEST(NpcSensorContact, WhatAPedestrianInTheSensorUndergoes) {
    struct Case {
        const char* mode;
        double speed;
        const char* contact;
    };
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
        EXPECT_EQ(sensor.holds(turned, c.p), c.in) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    }
}

// A walker's collision shape goes with its visible person, which lags behind the walking point
// (up to 1.5 m): a pedestrian that has walked on past the car's flank while its body still
// stands against it is sensed, or the car would run into a body it never ran over.
class NpcSensorBodies : public NpcFixture {};

TEST_F(NpcSensorBodies, APedestrianIsSensedWhereItWalksAndWhereItsBodyStands) {
    const NpcSensor sensor({0.0f, 0.6f, 0.0f}, glm::vec3(0.9f, 0.6f, 2.2f) + NpcSensor::MARGIN, false);
    const engine::Transform3D car{engine::Transform3D::yaw_basis(0.0f), {0.0f, 0.0f, 0.0f}};
    struct Case {
        float walk_x;  // the walking point, beside the car's +x flank
        float lag;     // m the visible person stands behind it toward the car
        bool sensed;
    };
    for (const Case c : {Case{1.2f, 0.0f, true}, Case{2.2f, 0.0f, false}, Case{2.2f, 1.0f, true}, Case{3.4f, 1.0f, false}}) {
        NPCBase& npc = stand(c.walk_x, 0.0f);
        auto* view = npc.add(std::make_unique<NpcBodyView>());
        npc.visual = view;
        view->set_global_position({c.walk_x - c.lag, 0.0f, 0.0f});
        EXPECT_EQ(sensor.senses(car, npc), c.sensed) << "walking at " << c.walk_x << ", body " << c.lag << " m behind";
        npc.visual = nullptr;
        npc.queue_free();
    }
}

}  // namespace
}  // namespace game
