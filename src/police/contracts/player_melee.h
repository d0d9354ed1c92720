#pragma once
// PlayerMelee: the player's fighting (its child "PlayerMelee"). The movement asks whether a
// fighting move is under way; until the fights come, none ever is.

#include "engine/core/node.h"

namespace game {

class PlayerMelee : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "PlayerMelee";

    PlayerMelee() : Node(NODE_NAME) {}
    virtual ~PlayerMelee() = default;

    // A fighting move is under way: the ground speed is cut to 0.3 meanwhile.
    [[nodiscard]] virtual bool busy() const { return false; }
    // A fight is going on.
    [[nodiscard]] virtual bool in_combat() const { return false; }
};

}  // namespace game
