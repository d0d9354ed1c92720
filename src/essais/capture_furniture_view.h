#pragma once
// CaptureFurnitureView: what a shot shows of the street furniture and lamps near the camera.
// It counts the items the tiles' "StreetFurniture" nodes draw at that moment (the near models
// by cell, and the far furniture and lamps once their tile's bake has landed, each within its
// own distances) whose foot lies in the camera's field within a reach, so that a capture's
// check can fail when a pavement view holds none.

#include <optional>

#include <glm/vec3.hpp>

#include "src/traffic/traffic_view.h"

namespace engine {
class Camera3D;
class SceneTree;
}  // namespace engine

namespace game {

class CaptureFurnitureView {
public:
    static constexpr double REACH = 30.0;       // m on the ground from the camera
    static constexpr float FOOT_RISE = 0.3F;    // m above the foot at which an item is looked at

    struct Count {
        int furniture = 0;  // near and far models
        int lamps = 0;
        std::optional<float> nearest;  // m on the ground, of any counted item
    };

    // Whether `point` lies in the camera's view, within `reach` m of it on the ground.
    [[nodiscard]] static bool in_field(const CameraView& view, glm::vec3 point, double reach);
    // The items drawn now under every standing tile, seen from `camera` within `reach`.
    [[nodiscard]] static Count count(engine::SceneTree& tree, const engine::Camera3D& camera, float aspect,
                                     double reach = REACH);
};

}  // namespace game
