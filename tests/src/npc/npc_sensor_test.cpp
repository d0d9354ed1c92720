#include "src/vehicles/npc_sensor.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace game
