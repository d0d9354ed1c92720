/*
 * Turns a camera's transform and projection into six planes, then measures points against them.
 * The planes are built once in the constructor, so a view does not follow a camera that moves
 * later.
 */
#include "src/traffic/traffic_view.h"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/render/render_server.h"
#include "engine/render/view_math.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"

namespace game {

CameraView::CameraView(const glm::mat4& camera_transform, const engine::render::CameraSettings& settings, float aspect)
    : position_(camera_transform[3]) {
    const glm::mat4 vp = engine::render::camera_projection(settings, aspect) * glm::inverse(camera_transform);
    const glm::mat4 t = glm::transpose(vp);
    // GLM stores columns, so the transpose makes the rows of vp addressable; w + x >= 0 in clip
    // space becomes row 3 + row 0.
    planes_ = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // Unit normals make the plane equation give metres.
    for (glm::vec4& p : planes_) p /= glm::length(glm::vec3(p));
}

CameraView CameraView::of(const engine::Camera3D& camera) {
    float aspect = DEFAULT_ASPECT;
    if (const engine::render::RenderServer* rs = engine::World3D::current().render) {
        const glm::ivec2 size = rs->viewport_get_size(rs->main_viewport());
        if (size.x > 0 && size.y > 0) aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    }
    return {camera.global_transform().to_mat4(), camera.settings(), aspect};
}

float CameraView::outside(glm::vec3 p) const {
    float worst = -std::numeric_limits<float>::infinity();
    // A point 2 m beyond one plane and inside the others gives 2.
    for (const glm::vec4& pl : planes_) worst = std::max(worst, -(glm::dot(glm::vec3(pl), p) + pl.w));
    return worst;
}

}  // namespace game
