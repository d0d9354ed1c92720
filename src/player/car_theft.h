#pragma once
// CarTheft: the player's car-theft action and its prompt (the player's child "CarTheft").
// While a theft plays it moves the body itself and the body ignores keys and movement.

#include "engine/core/node.h"

namespace game {

class CarTheft : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "CarTheft";

    CarTheft() : Node(NODE_NAME) {}

    // True while a theft plays.
    [[nodiscard]] bool active() const { return active_; }
    // Ends the theft under way, if any.
    void cancel() { active_ = false; }

private:
    bool active_ = false;
};

}  // namespace game
