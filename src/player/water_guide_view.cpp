/*
 * Builds a downward cone and floats it over the access that the player's ladder announces. attach
 * hangs the view under the ladder and connects it to guide_changed; each signal reaches
 * show_access, which stores the anchor and switches visibility and processing together. While
 * processing is on, _process rewrites the world transform from that anchor.
 */
#include "src/player/water_guide_view.h"

#include <cmath>

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/player_ladder.h"

namespace game {
namespace {

constexpr int SIDES = 12;
constexpr float CONE_HEIGHT = 0.6f;  // m
constexpr float CONE_RADIUS = 0.28f; // m, at the top
constexpr float PI = 3.14159265f;

// A cone pointing down: its tip at the origin, its open top CONE_HEIGHT above.
std::shared_ptr<engine::Mesh> cone() {
    engine::render::SurfaceArrays a;
    const glm::vec3 tip(0.0f);
    const glm::vec3 centre(0.0f, CONE_HEIGHT, 0.0f);
    for (int i = 0; i < SIDES; ++i) {
        const float a0 = 2.0f * PI * i / SIDES;
        const float a1 = 2.0f * PI * (i + 1) / SIDES;
        const glm::vec3 p0(CONE_RADIUS * std::cos(a0), CONE_HEIGHT, CONE_RADIUS * std::sin(a0));
        const glm::vec3 p1(CONE_RADIUS * std::cos(a1), CONE_HEIGHT, CONE_RADIUS * std::sin(a1));
        // Two triangles per side, one for the slanted wall and one closing the top, with no shared
        // vertices: 12 sides give 72 positions.
        a.positions.insert(a.positions.end(), {tip, p1, p0, centre, p0, p1});
    }
    engine::render::RenderServer* server = engine::World3D::current().render;
    engine::render::MaterialId material;
    if (server) {
        engine::render::StandardMaterial m;
        m.albedo_color = glm::vec4(WaterGuideView::COLOR, 1.0f);
        m.unshaded = true;
        m.no_depth_test = true;
        m.cull = engine::render::CullMode::disabled;
        material = server->material_create(m);
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(a, material);
    return mesh;
}

}  // namespace

WaterGuideView::WaterGuideView() : Node3D(NODE_NAME) {}

WaterGuideView* WaterGuideView::attach(PlayerLadder& ladder) {
    auto* view = ladder.emplace_child<WaterGuideView>();
    ladder.guide_changed.connect(view, [view](const std::optional<NearAccess>& access) { view->show_access(access); });
    return view;
}

void WaterGuideView::_enter_tree() {
    Node3D::_enter_tree();
    // Entering the tree again keeps the existing arrow instead of adding a second child.
    if (!arrow_) {
        arrow_ = emplace_child<engine::MeshInstance3D>("Fleche", cone());
        arrow_->set_cast_shadows(engine::render::ShadowCasting::off);
    }
    // Hidden and idle until the next show_access, even if an access was showing before the node
    // re-entered the tree.
    set_visible(false);
    set_process(false);
}

void WaterGuideView::show_access(const std::optional<NearAccess>& access) {
    set_visible(access.has_value());
    set_process(access.has_value());
    if (!access) return;
    anchor_ = glm::vec3(access->access.point) + glm::vec3(0.0f, static_cast<float>(HEIGHT), 0.0f);
    set_global_transform({glm::mat3(1.0f), anchor_});
}

void WaterGuideView::_process(double delta) {
    time_ += delta;
    const float t = static_cast<float>(time_);
    // Computed from the anchor, not from the last position, so the bob cannot drift: 0.18 m either
    // way, about 2.1 s a cycle.
    const glm::vec3 at = anchor_ + glm::vec3(0.0f, 0.18f * std::sin(3.0f * t), 0.0f);
    set_global_transform({engine::Transform3D::yaw_basis(1.5f * t), at});
}

}  // namespace game
