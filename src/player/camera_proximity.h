#pragma once
// CameraProximity: hides the character while the camera is pulled in too close to it (against
// a wall), with some hysteresis, and shows it again when the camera backs off or the player
// leaves the ground (a car, a ride). A model hidden by someone else (fly mode) is left alone.

#include "engine/core/node.h"

namespace game {

class Player;

class CameraProximity : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "CameraProximity";
    static constexpr float HIDE_UNDER = 0.9f;   // m from the camera to the pivot
    static constexpr float SHOW_OVER = 1.15f;   // m

    CameraProximity() : Node(NODE_NAME) {}

    // Whether the model shows at this camera distance (m), given whether it shows now.
    [[nodiscard]] static bool model_shown(float distance, bool shown);
    [[nodiscard]] bool hidden_by_me() const { return hidden_by_me_; }
    void update_model();

protected:
    void _ready() override { set_process(true); }
    void _process(double) override { update_model(); }

private:
    bool hidden_by_me_ = false;
};

}  // namespace game
