#pragma once
// VehicleEntry: getting into and out of cars with the door animation (the player's child
// "VehicleEntry"). While active it moves the body itself; in its scripted phases (opening the
// door, sliding onto the seat, standing up) the body ignores keys.

#include "engine/core/node.h"

namespace game {

class VehicleBase;

class VehicleEntry : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "VehicleEntry";

    VehicleEntry() : Node(NODE_NAME) {}

    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] bool scripted() const { return scripted_; }
    // The walk to the door and the seat; false when refused (the caller enters at once).
    bool begin_enter(VehicleBase&) { return false; }
    // Rising from the seat to a free spot; false when refused (the caller leaves at once).
    bool begin_exit() { return false; }
    void cancel() { active_ = scripted_ = false; }

private:
    bool active_ = false;
    bool scripted_ = false;
};

}  // namespace game
