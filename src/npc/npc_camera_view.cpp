/*
 * Answers visibility questions for the pedestrian code: the main viewport's aspect shapes the
 * camera's projection, and the resulting view volume is tested against a point.
 */
#include "src/npc/npc_camera_view.h"

#include "engine/render/render_server.h"
#include "engine/render/view_math.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"

namespace game {

float npc_view_aspect() {
    if (const engine::render::RenderServer* rs = engine::World3D::current().render) {
        const glm::ivec2 size = rs->viewport_get_size(rs->main_viewport());
        if (size.x > 0 && size.y > 0) return static_cast<float>(size.x) / static_cast<float>(size.y);
    }
    return 16.0f / 9.0f;
}

bool npc_in_view(const engine::Camera3D& camera, glm::vec3 p) {
    // World to clip space, so the view half is the inverse of the camera's placement.
    const glm::mat4 vp =
        engine::render::camera_projection(camera.settings(), npc_view_aspect()) * glm::inverse(camera.global_transform().to_mat4());
    // A sphere of radius zero is the point itself.
    return engine::render::Frustum(vp).intersects_sphere(p, 0.0f);
}

}  // namespace game
