#pragma once
// NpcSensor: the pedestrian sensor of a driven car (its child "NpcSensor"), a box around the
// car's body grown by a margin, sensing the pedestrians of group "npc" on their layer (where they
// walk and where their bodies stand, so that none meets the car unsensed). Each
// physics tick of an occupied car, a pedestrian inside is made to step aside from a slow car,
// to step away from any moving car in the child audience, and is run over by a fast one.

#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"

namespace game {

class NPCBase;
class VehicleBase;

class NpcSensor : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "NpcSensor";
    static constexpr double NPC_HIT_SPEED = 4.0;           // m/s, above it a pedestrian is run over
    static constexpr double STILL_SPEED = 0.2;             // m/s, at or below it nothing happens
    static constexpr glm::vec3 MARGIN{0.3f, 0.2f, 0.6f};   // m added on each side of the body box
    static constexpr float LOOKAHEAD = 3.0f;               // m added at each end in the child audience
    static constexpr float CLEAR_EXTRA = 0.4f;             // m added to the half width for the clearance
    static constexpr float BODY_RADIUS = 0.3f;             // m, a pedestrian's reach into the box
    static constexpr float STAND_HEIGHT = 2.0f;            // m, a pedestrian's height from its feet
    static constexpr double KILL_SLOWDOWN = 0.95;          // share of the car's velocity kept per pedestrian run over
    static constexpr const char* KILL = "kill";
    static constexpr const char* DODGE = "dodge";
    static constexpr const char* EVADE = "evade";

    NpcSensor(glm::vec3 center, glm::vec3 half, bool lookahead);

    // What a pedestrian in the sensor undergoes: "" (nothing), "kill", "dodge" or "evade".
    [[nodiscard]] static std::string_view npc_contact(std::string_view mode, double speed);
    // One tick of the car's sensor: off while the car is empty, (re)built for the audience's
    // mode, switched on for a tick, then acting on the pedestrians inside.
    static void run(VehicleBase& car);

    [[nodiscard]] bool monitoring() const { return monitoring_; }
    [[nodiscard]] bool lookahead() const { return lookahead_; }
    [[nodiscard]] glm::vec3 center() const { return center_; }   // m, in the car's frame
    [[nodiscard]] glm::vec3 half() const { return half_; }       // m
    // m, handed to the pedestrians that step aside.
    [[nodiscard]] double clearance() const { return half_.x + CLEAR_EXTRA; }
    // Whether a world point lies in the sensor (with a pedestrian's reach).
    [[nodiscard]] bool holds(const engine::Transform3D& car, glm::vec3 p) const;
    // Whether a pedestrian is in the sensor: its walking point, or its visible person, which its
    // collision shape goes with and which may lag up to a metre and a half behind that point.
    [[nodiscard]] bool senses(const engine::Transform3D& car, const NPCBase& npc) const;

private:
    [[nodiscard]] static NpcSensor* build(VehicleBase& car, bool lookahead);

    glm::vec3 center_;
    glm::vec3 half_;
    bool lookahead_ = false;
    bool monitoring_ = false;
};

}  // namespace game
