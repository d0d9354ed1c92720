#include "src/rides/ride_beacon.h"

#include <memory>

#include "engine/render/material_settings.h"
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
        for (const glm::vec3& p : {p0, p1, p1 + up, p0, p1 + up, p0 + up}) {
            a.positions.push_back(p);
            a.normals.emplace_back(0.0F, 1.0F, 0.0F);
        }
    }
    return a;
}

const std::shared_ptr<engine::Material>& column_material() {
    static const std::shared_ptr<engine::Material> m = [] {
        engine::render::StandardMaterial s;
        s.albedo_color = {1.0F, 0.85F, 0.2F, RideBeacon::OPACITY};
        s.unshaded = true;
        s.transparency = engine::render::Transparency::alpha_blend;
        s.cull = engine::render::CullMode::disabled;
        return std::make_shared<engine::Material>(s);
    }();
    return m;
}

}  // namespace

RideBeacon::RideBeacon(std::string name) : engine::Node3D(std::move(name)) { set_visible(false); }

void RideBeacon::build() {
    built_ = true;
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(column(WIDTH, HEIGHT));
    auto* node = emplace_child<engine::MeshInstance3D>("Colonne", std::move(mesh));
    node->set_material_override(column_material());
    node->set_cast_shadows(engine::render::ShadowCasting::off);
}

void RideBeacon::show_at(glm::dvec3 position) {
    if (!built_) build();
    set_position(glm::vec3(position));
    set_visible(true);
    active_ = true;
}

void RideBeacon::hide_beacon() {
    set_visible(false);
    active_ = false;
}

}  // namespace game
