/*
 * Draws a see-through yellow column over a spot and sets its opacity anew from the camera's
 * distance as that changes. show_at builds the mesh on its first call, places the node and turns
 * processing on. From then on _process runs fade each frame until hide_beacon turns it off. The
 * material and the last opacity applied carry over between showings, so a beacon can be moved and
 * shown again without being rebuilt.
 */
#include "src/rides/ride_beacon.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/render/material_settings.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"

namespace game {
namespace {

// The four sides of an open column standing on its foot, drawn from both faces.
engine::render::SurfaceArrays column(float width, float height) {
    engine::render::SurfaceArrays a;
    const float h = width * 0.5F;
    const glm::vec3 c[4] = {{-h, 0.0F, -h}, {h, 0.0F, -h}, {h, 0.0F, h}, {-h, 0.0F, h}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 p0 = c[i], p1 = c[(i + 1) % 4];
        const glm::vec3 up(0.0F, height, 0.0F);
        // Two triangles make each side, written out without indices: six vertices a side, 24 for
        // the column.
        for (const glm::vec3& p : {p0, p1, p1 + up, p0, p1 + up, p0 + up}) {
            a.positions.push_back(p);
            a.normals.emplace_back(0.0F, 1.0F, 0.0F);
        }
    }
    return a;
}

engine::render::StandardMaterial column_look(float opacity) {
    engine::render::StandardMaterial s;
    s.albedo_color = {1.0F, 0.85F, 0.2F, opacity};
    s.unshaded = true;
    s.transparency = engine::render::Transparency::alpha_blend;
    // With culling off, the inner faces of the far sides show through the near ones.
    s.cull = engine::render::CullMode::disabled;
    return s;
}

}  // namespace

RideBeacon::RideBeacon(std::string name) : engine::Node3D(std::move(name)) { set_visible(false); }

RideBeacon::~RideBeacon() = default;

float RideBeacon::opacity_at(double d) {
    // Each factor is a ramp held between 0 and 1, and their product fades both ends. At 32.5 m
    // near is 7.5 / 15 = 0.5 and far is 1, which gives 0.35 * 0.5 = 0.175.
    const double near = std::clamp((d - FADE_NEAR) / FADE_SPAN, 0.0, 1.0);
    const double far = std::clamp((FADE_FAR - d) / FADE_SPAN, 0.0, 1.0);
    return static_cast<float>(OPACITY * near * far);
}

void RideBeacon::build() {
    built_ = true;
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(column(WIDTH, HEIGHT));
    column_ = emplace_child<engine::MeshInstance3D>("Colonne", std::move(mesh));
    material_ = std::make_shared<engine::Material>(column_look(OPACITY));
    column_->set_material_override(material_);
    column_->set_cast_shadows(engine::render::ShadowCasting::off);
}

void RideBeacon::show_at(glm::dvec3 position) {
    if (!built_) build();
    set_position(glm::vec3(position));
    set_visible(true);
    active_ = true;
    set_process(true);
    // Sets the opacity for the new place at once instead of waiting for the next _process.
    fade();
}

void RideBeacon::hide_beacon() {
    set_visible(false);
    active_ = false;
    set_process(false);
}

void RideBeacon::_process(double /*delta*/) {
    if (active_) fade();
}

void RideBeacon::fade() {
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera || !column_) return;
    const glm::vec3 eye = camera->global_position();
    const glm::vec3 foot = global_position();
    // Only x and z count, so a camera high above the foot is still at ground distance 0.
    const float opacity = opacity_at(glm::distance(glm::dvec2(eye.x, eye.z), glm::dvec2(foot.x, foot.z)));
    // The last test lets a tiny step through when it reaches or leaves zero; otherwise a column at
    // 0.0005 would stay drawn after its opacity fell to 0.
    if (opacity_ >= 0.0F && std::abs(opacity - opacity_) < 1e-3F && (opacity > 0.0F) == (opacity_ > 0.0F)) return;
    opacity_ = opacity;
    material_->set(column_look(opacity));
    // This hides the child only: the beacon stays active and keeps processing, so the column
    // returns once the camera is back in range.
    column_->set_visible(opacity > 0.0F);
}

}  // namespace game
