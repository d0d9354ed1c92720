#pragma once
// Whether a point lies in a camera's view volume, at the main viewport's aspect (16:9 without
// a renderer): what decides that a pedestrian is hidden or a dropped prop may vanish.

#include <glm/vec3.hpp>

namespace engine {
class Camera3D;
}

namespace game {

// The main viewport's width over its height; 16:9 without a renderer or before it has a size.
[[nodiscard]] float npc_view_aspect();
[[nodiscard]] bool npc_in_view(const engine::Camera3D& camera, glm::vec3 point);

}  // namespace game
