#pragma once
// PlayerMelee: the player's fighting (its child "PlayerMelee"). The movement asks whether a
// fighting move is under way; a pedestrian fighting back hands it its punches. Until the
// player's fights come, no move is ever under way and no punch lands.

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
    // A punch of `damage` from `attacker`; true when it lands (refused while violence is not
    // allowed or the player dodges or is stunned).
    virtual bool receive_hit(engine::Node* /*attacker*/, double /*damage*/) { return false; }
};

}  // namespace game
