#include "engine/scene3d/particles_collision3d.h"

#include <algorithm>
#include <limits>

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace engine {
namespace {

render::RenderServer* rs() { return World3D::current().render; }

}  // namespace

ParticlesCollisionBox3D::ParticlesCollisionBox3D(std::string name, glm::vec3 extents)
    : Node3D(std::move(name)), extents_(extents) {}

ParticlesCollisionBox3D::~ParticlesCollisionBox3D() { release(); }

void ParticlesCollisionBox3D::set_extents(glm::vec3 half_size) {
    extents_ = half_size;
    if (render::RenderServer* server = rs(); server && collider_.is_valid()) server->particle_collider_set_extents(collider_, extents_);
}

void ParticlesCollisionBox3D::_enter_tree() {
    Node3D::_enter_tree();
    render::RenderServer* server = rs();
    if (!server || collider_.is_valid()) return;
    collider_ = server->particle_collider_create(render::ParticleColliderKind::box);
    server->particle_collider_set_extents(collider_, extents_);
    server->particle_collider_set_transform(collider_, global_transform().to_mat4());
}

void ParticlesCollisionBox3D::_exit_tree() {
    release();
    Node3D::_exit_tree();
}

void ParticlesCollisionBox3D::_global_transform_changed() {
    if (render::RenderServer* server = rs(); server && collider_.is_valid()) {
        server->particle_collider_set_transform(collider_, global_transform().to_mat4());
    }
}

void ParticlesCollisionBox3D::release() {
    if (render::RenderServer* server = rs(); server && collider_.is_valid()) server->free(collider_);
    collider_ = {};
}

ParticlesCollisionHeightField3D::ParticlesCollisionHeightField3D(std::string name, glm::vec3 size, int resolution)
    : Node3D(std::move(name)), size_(size), resolution_(std::max(resolution, 1)) {
    grid_.assign(static_cast<size_t>(resolution_) * static_cast<size_t>(resolution_), 0.0f);
    set_process(true);
}

ParticlesCollisionHeightField3D::~ParticlesCollisionHeightField3D() { release(); }

void ParticlesCollisionHeightField3D::_enter_tree() {
    Node3D::_enter_tree();
    if (render::RenderServer* server = rs(); server && !collider_.is_valid()) {
        collider_ = server->particle_collider_create(render::ParticleColliderKind::height_field);
        server->particle_collider_set_extents(collider_, size_ * 0.5f);
    }
    start_render();
}

void ParticlesCollisionHeightField3D::_exit_tree() {
    release();
    row_ = -1;
    Node3D::_exit_tree();
}

void ParticlesCollisionHeightField3D::_global_transform_changed() {
    if (!is_inside_tree()) return;
    // A render under way finishes first; the next starts from wherever the node then stands.
    if (row_ >= 0) moved_ = true;
    else if (global_position() != center_) start_render();
}

void ParticlesCollisionHeightField3D::release() {
    if (render::RenderServer* server = rs(); server && collider_.is_valid()) server->free(collider_);
    collider_ = {};
}

void ParticlesCollisionHeightField3D::start_render() {
    center_ = global_position();
    row_ = 0;
    moved_ = false;
}

void ParticlesCollisionHeightField3D::read_row(int row) {
    const float cell_x = size_.x / static_cast<float>(resolution_);
    const float cell_z = size_.z / static_cast<float>(resolution_);
    const float top = center_.y + 0.5f * size_.y;
    const float bottom = center_.y - 0.5f * size_.y;
    const float z = center_.z - 0.5f * size_.z + (static_cast<float>(row) + 0.5f) * cell_z;
    float* out = grid_.data() + static_cast<size_t>(row) * static_cast<size_t>(resolution_);
    for (int i = 0; i < resolution_; ++i) {
        const float x = center_.x - 0.5f * size_.x + (static_cast<float>(i) + 0.5f) * cell_x;
        out[i] = probe_ ? probe_(x, z, top, bottom) : -std::numeric_limits<float>::infinity();
    }
}

void ParticlesCollisionHeightField3D::finish() {
    row_ = -1;
    ++renders_;
    render::RenderServer* server = rs();
    if (!server || !collider_.is_valid()) {
        if (moved_ && global_position() != center_) start_render();
        return;
    }
    glm::mat4 at(1.0f);
    at[3] = glm::vec4(center_, 1.0f);
    server->particle_collider_set_transform(collider_, at);
    server->particle_collider_set_heights(collider_, resolution_, grid_);
    if (moved_ && global_position() != center_) start_render();
    moved_ = false;
}

void ParticlesCollisionHeightField3D::step() {
    if (row_ < 0) return;
    const int end = std::min(row_ + rows_per_frame_, resolution_);
    for (; row_ < end; ++row_) read_row(row_);
    if (row_ >= resolution_) finish();
}

void ParticlesCollisionHeightField3D::render_now() {
    if (row_ >= 0 || global_position() != center_) {
        center_ = global_position();
        row_ = 0;
        moved_ = false;
    }
    while (row_ >= 0) {
        const int keep = rows_per_frame_;
        rows_per_frame_ = resolution_;
        step();
        rows_per_frame_ = keep;
    }
}

}  // namespace engine
