#pragma once
// WaterGuideView: the amber arrow, seen through walls and water, that hovers over the way out
// the water-exit guide points at. The node "WaterGuide" under the player's ladder node; it
// shows while the guide holds an access and bobs and turns while shown.

#include <optional>

#include "engine/scene3d/node3d.h"
#include "src/player/water_exit_rule.h"

namespace engine {
class MeshInstance3D;
}

namespace game {

class PlayerLadder;

class WaterGuideView : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "WaterGuide";
    static constexpr double HEIGHT = 2.4;            // m above the access point
    static constexpr glm::vec3 COLOR{1.0f, 0.82f, 0.1f};

    WaterGuideView();

    static WaterGuideView* attach(PlayerLadder& ladder);
    void show_access(const std::optional<NearAccess>& access);
    [[nodiscard]] glm::vec3 anchor() const { return anchor_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    engine::MeshInstance3D* arrow_ = nullptr;  // a child
    glm::vec3 anchor_{0.0f};                   // m, world: the access point raised by HEIGHT
    double time_ = 0.0;                        // s
};

}  // namespace game
