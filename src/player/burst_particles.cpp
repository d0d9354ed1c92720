#include "src/player/burst_particles.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

engine::render::RenderServer* rs() { return engine::World3D::current().render; }

// A square facing +z, `size` wide, with an unshaded material of the colour.
std::shared_ptr<engine::Mesh> quad(glm::vec2 size, glm::vec4 color) {
    engine::render::RenderServer* server = rs();
    engine::render::StandardMaterial m;
    m.albedo_color = color;
    m.unshaded = true;
    m.use_vertex_color = true;
    m.cull = engine::render::CullMode::disabled;
    m.transparency = engine::render::Transparency::alpha_blend;
    const engine::render::MaterialId material = server ? server->material_create(m) : engine::render::MaterialId{};
    engine::render::SurfaceArrays a;
    const float x = size.x * 0.5f;
    const float y = size.y * 0.5f;
    a.positions = {{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}};
    a.normals.assign(4, {0, 0, 1});
    a.indices = {0, 1, 2, 0, 2, 3};
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(a, material);
    return mesh;
}

}  // namespace

BurstParticles::BurstParticles(std::string name, engine::render::ParticlesSettings settings, glm::vec2 size, glm::vec4 color)
    : Node3D(std::move(name)), settings_(settings), size_(size), color_(color) {
    emitting_ = settings_.one_shot;
}

BurstParticles::~BurstParticles() {
    if (engine::render::RenderServer* server = rs(); server && particles_.is_valid()) server->free(particles_);
}

void BurstParticles::_enter_tree() {
    Node3D::_enter_tree();
    set_process(true);
    if (emitting_) start();
}

void BurstParticles::_exit_tree() {
    if (engine::render::RenderServer* server = rs(); server && particles_.is_valid()) server->free(particles_);
    particles_ = {};
    Node3D::_exit_tree();
}

void BurstParticles::start() {
    engine::render::RenderServer* server = rs();
    age_ = 0.0;
    if (!server) return;
    if (!mesh_) mesh_ = quad(size_, color_);
    if (!particles_.is_valid()) {
        particles_ = server->particles_create();
        server->particles_set_mesh(particles_, mesh_->id());
    }
    server->particles_set_emitter_transform(particles_, global_transform().to_mat4());
    server->particles_set(particles_, settings_);
    server->particles_restart(particles_);
}

void BurstParticles::set_emitting(bool on) {
    emitting_ = on;
    if (on && is_inside_tree()) {
        start();
    } else if (!on) {
        if (engine::render::RenderServer* server = rs(); server && particles_.is_valid()) server->free(particles_);
        particles_ = {};
    }
}

void BurstParticles::_global_transform_changed() {
    if (engine::render::RenderServer* server = rs(); server && particles_.is_valid()) {
        server->particles_set_emitter_transform(particles_, global_transform().to_mat4());
    }
}

void BurstParticles::_process(double delta) {
    age_ += delta;
    // A burst is over once its last particle has lived its life.
    if (settings_.one_shot && age_ > settings_.lifetime + 0.1) queue_free();
}

}  // namespace game
