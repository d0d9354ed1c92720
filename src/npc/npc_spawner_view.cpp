/*
 * Turns a camera's transform and settings into the frustum and half angle that `judge` tests spots
 * against. `of` builds on `looking`; with no camera the view stays inactive, `seen` is false
 * everywhere and ordinary spots are accepted.
 */
#include "src/npc/npc_spawner_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/matrix.hpp>
#include <glm/vec2.hpp>

#include "engine/scene3d/camera3d.h"

namespace game {

SpawnerView SpawnerView::looking(const glm::mat4& camera_transform, const engine::render::CameraSettings& settings, float aspect) {
    SpawnerView v;
    v.active = true;
    v.position = glm::vec3(camera_transform[3]);
    v.forward = -glm::vec3(camera_transform[2]);
    v.frustum = engine::render::Frustum(engine::render::camera_projection(settings, aspect) * glm::inverse(camera_transform));
    // Half the vertical angle, in radians. A 60 degree field at 16:9 gives tan 30° × 1.78 = 1.03
    // on the next line, so about 45.7 degrees each side.
    const double half_v = settings.fov * std::numbers::pi / 360.0;
    v.half_fov_h = std::atan(std::tan(half_v) * aspect) * 180.0 / std::numbers::pi;
    return v;
}

SpawnerView SpawnerView::of(const engine::Camera3D* camera, float aspect) {
    if (!camera) return {};
    SpawnerView v = looking(camera->global_transform().to_mat4(), camera->settings(), aspect);
    v.camera = camera;
    return v;
}

bool SpawnerView::seen(glm::vec3 p) const { return active && frustum.intersects_sphere(p, 0.0f); }

double SpawnerView::beyond_edge(glm::vec3 p) const {
    const glm::vec2 to(p.x - position.x, p.z - position.z);
    const glm::vec2 ahead(forward.x, forward.z);
    const float lt = glm::length(to), la = glm::length(ahead);
    if (lt < 1e-6f || la < 1e-6f) return 0.0;
    // Rounding can push the cosine just past 1, where acos gives NaN.
    const float c = std::clamp(glm::dot(to, ahead) / (lt * la), -1.0f, 1.0f);
    return std::acos(static_cast<double>(c)) * 180.0 / std::numbers::pi - half_fov_h;
}

}  // namespace game
