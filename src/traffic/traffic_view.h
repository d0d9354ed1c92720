#pragma once
// CameraView: where a camera stands and what it sees, for the tests the traffic and the parked
// cars make of it: a point's signed distance outside the view's planes, and whether it lies
// inside. Taken once per use from the camera's transform, settings and the main view's shape.

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/camera_settings.h"

namespace engine {
class Camera3D;
}

namespace game {

class CameraView {
public:
    static constexpr float DEFAULT_ASPECT = 16.0F / 9.0F;

    // The view of a camera with a transform (camera looks along its -z) and an aspect ratio.
    CameraView(const glm::mat4& camera_transform, const engine::render::CameraSettings& settings, float aspect);
    // The view of the camera as the main viewport shows it.
    [[nodiscard]] static CameraView of(const engine::Camera3D& camera);

    [[nodiscard]] glm::vec3 position() const { return position_; }
    // m: the greatest signed distance of p outside a plane of the view (negative inside all).
    [[nodiscard]] float outside(glm::vec3 p) const;
    [[nodiscard]] bool contains(glm::vec3 p) const { return outside(p) <= 0.0F; }

private:
    glm::vec3 position_{0.0F};
    std::array<glm::vec4, 6> planes_{};  // normals inward, unit length
};

}  // namespace game
