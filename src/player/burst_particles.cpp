/*
 * Draws its particles on one flat rectangle built on entering the tree, and counts the seconds it
 * is processed so that a one-shot burst can queue its own removal; a steady emitter never does.
 */
#include "src/player/burst_particles.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

// A square facing +z, `size` wide, with an unshaded material of the colour.
std::shared_ptr<engine::Mesh> quad(engine::render::RenderServer& server, glm::vec2 size, glm::vec4 color) {
    engine::render::StandardMaterial m;
    m.albedo_color = color;
    m.unshaded = true;
    m.use_vertex_color = true;
    m.cull = engine::render::CullMode::disabled;
    m.transparency = engine::render::Transparency::alpha_blend;
    engine::render::SurfaceArrays a;
    const float x = size.x * 0.5f;
    const float y = size.y * 0.5f;
    a.positions = {{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}};
    a.normals.assign(4, {0, 0, 1});
    // Both triangles share the diagonal 0-2 and run counter-clockwise seen from +z, in agreement
    // with the normals.
    a.indices = {0, 1, 2, 0, 2, 3};
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(a, server.material_create(m));
    return mesh;
}

}  // namespace

BurstParticles::BurstParticles(std::string name, engine::render::ParticlesSettings settings, glm::vec2 size, glm::vec4 color)
    : Particles3D(std::move(name), settings), size_(size), color_(color) {}

void BurstParticles::_enter_tree() {
    // Without a render server no mesh is made. One already set is kept, so entering the tree again
    // does not build a second.
    if (engine::render::RenderServer* server = engine::World3D::current().render; server && !mesh()) {
        set_mesh(quad(*server, size_, color_));
    }
    Particles3D::_enter_tree();
    set_process(true);
}

void BurstParticles::_process(double delta) {
    // With a lifetime of 0.5 s, a one-shot goes on the first frame past 0.6 s.
    age_ += delta;
    // A burst is over once its last particle has lived its life.
    if (settings().one_shot && age_ > settings().lifetime + 0.1) queue_free();
}

}  // namespace game
