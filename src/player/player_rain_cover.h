#pragma once
// PlayerRainCover: tells the rain which vehicle shelters the player (the ride it is aboard,
// else the vehicle it drives); the shelter is cleared when this node leaves the scene.

#include "engine/core/node.h"

namespace game {

class PlayerRainCover : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "PlayerRainCover";

    PlayerRainCover() : Node(NODE_NAME) {}
    void update_cover();

protected:
    void _ready() override { set_process(true); }
    void _process(double) override { update_cover(); }
    void _exit_tree() override;
};

}  // namespace game
