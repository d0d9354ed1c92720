#pragma once
// Camera and light geometry shared by both back ends: projections, frustum tests and the
// fitting of shadow cascades.

#include <array>

#include <glm/glm.hpp>

#include "engine/render/camera_settings.h"
#include "engine/render/mesh_arrays.h"

namespace engine::render {

[[nodiscard]] glm::mat4 camera_projection(const CameraSettings& camera, float aspect);

// Planes of a view-projection (GL clip space), normals pointing inwards.
class Frustum {
public:
    Frustum() = default;
    explicit Frustum(const glm::mat4& view_projection);

    [[nodiscard]] bool intersects(const Aabb& box) const;
    [[nodiscard]] bool intersects_sphere(glm::vec3 center, float radius) const;

private:
    std::array<glm::vec4, 6> planes_{};
};

// World corners of the part of the camera's view between two distances along its axis.
[[nodiscard]] std::array<glm::vec3, 8> slice_corners(const CameraSettings& camera, const glm::mat4& camera_transform,
                                                     float aspect, float near_distance, float far_distance);

// A rotation-only view looking along `direction` (the way the light travels).
[[nodiscard]] glm::mat4 light_view(glm::vec3 direction);

// A cascade's footprint in light view space: a square around a stable sphere.
struct CascadeFit {
    glm::vec3 center{0.0f};  // light view space, snapped to the texel grid
    float radius = 0.0f;     // metres
};

[[nodiscard]] CascadeFit fit_cascade(const std::array<glm::vec3, 8>& corners, const glm::mat4& view, int tile_pixels);

}  // namespace engine::render
