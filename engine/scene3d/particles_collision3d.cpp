/*
 * Gives the renderer's particles two shapes to hit: a box that mirrors its node directly, and a
 * square height field filled by probing. A height pass runs from start_render() through repeated
 * step() calls to finish(), so its cost is spread by a budget of probes per step. The pass works
 * from the position captured in center_, and the collider is moved when the heights are handed
 * over, so both change together. Moves made during a pass are noted and start another one at its
 * end.
 */
#include "engine/scene3d/particles_collision3d.h"

#include <algorithm>
#include <cmath>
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
    // The base marks the cached place dirty before it is read for the collider below.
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

// A resolution below 1 is raised to 1, which keeps the divisions by it valid. The probe spacing
// starts at one probe per grid cell.
ParticlesCollisionHeightField3D::ParticlesCollisionHeightField3D(std::string name, glm::vec3 size, int resolution)
    : Node3D(std::move(name)), size_(size), resolution_(std::max(resolution, 1)), probes_n_(resolution_),
      spacing_(size.x / static_cast<float>(resolution_)) {
    grid_.assign(static_cast<size_t>(resolution_) * static_cast<size_t>(resolution_), 0.0f);
    set_probe_spacing(spacing_);
    set_process(true);
}

ParticlesCollisionHeightField3D::~ParticlesCollisionHeightField3D() { release(); }

void ParticlesCollisionHeightField3D::set_probe_spacing(float metres) {
    spacing_ = metres > 0.0f ? metres : size_.x / static_cast<float>(resolution_);
    // At least one probe per side, even for a spacing wider than the field; 16 m at 0.5 m gives 32
    // per side, 1024 in all.
    probes_n_ = std::max(1, static_cast<int>(std::lround(size_.x / spacing_)));
    const size_t n = static_cast<size_t>(probes_n_) * static_cast<size_t>(probes_n_);
    probes_.assign(n, 0.0f);
    shifted_.assign(n, 0.0f);
    stale_.assign(n, 1);
    // The heights were just cleared for a new layout, so the next pass must not shift them as if
    // they had been read.
    probes_valid_ = false;
}

void ParticlesCollisionHeightField3D::_enter_tree() {
    Node3D::_enter_tree();
    if (render::RenderServer* server = rs(); server && !collider_.is_valid()) {
        collider_ = server->particle_collider_create(render::ParticleColliderKind::height_field);
        server->particle_collider_set_extents(collider_, size_ * 0.5f);
    }
    // Heights from an earlier stay in the tree are dropped, so the first pass reads every probe.
    probes_valid_ = false;
    start_render();
}

void ParticlesCollisionHeightField3D::_exit_tree() {
    release();
    rendering_ = false;
    Node3D::_exit_tree();
}

// Moves outside the tree start nothing, as _enter_tree() begins a pass anyway. Comparing positions
// means that turning or scaling the node in place starts none either.
void ParticlesCollisionHeightField3D::_global_transform_changed() {
    if (!is_inside_tree()) return;
    // A render under way finishes first; the next starts from wherever the node then stands.
    if (rendering_) moved_ = true;
    else if (global_position() != center_) start_render();
}

void ParticlesCollisionHeightField3D::release() {
    if (render::RenderServer* server = rs(); server && collider_.is_valid()) server->free(collider_);
    collider_ = {};
}

// Not to be called in mid-pass while probes_valid_ is set: some heights may still be unread, and
// the shift would take them as good. Callers wait for rendering_ to drop, or clear probes_valid_
// first as _enter_tree() does.
void ParticlesCollisionHeightField3D::start_render() {
    const glm::vec3 target = global_position();
    const int n = probes_n_;
    std::fill(stale_.begin(), stale_.end(), uint8_t{1});
    // A probe's result depends on the top and bottom passed to it, so a change of height makes
    // every old value unusable.
    if (probes_valid_ && target.y == center_.y) {
        // Moved by whole probe steps: the probes that stay inside keep their heights.
        const float fx = (target.x - center_.x) / spacing_;
        // With 0.5 m spacing, a move of 1 m is 2 steps and can be shifted; 0.6 m is 1.2 steps, off
        // the old probe points, so everything is read again.
        const float fz = (target.z - center_.z) / spacing_;
        const auto dx = static_cast<int>(std::lround(fx));
        const auto dz = static_cast<int>(std::lround(fz));
        if (std::abs(fx - static_cast<float>(dx)) < 1e-3f && std::abs(fz - static_cast<float>(dz)) < 1e-3f &&
            std::abs(dx) < n && std::abs(dz) < n) {
            for (int k = 0; k < n; ++k) {
                for (int i = 0; i < n; ++i) {
                    // The new probe i lies where old probe i + dx was: with n = 4 and dx = 1,
                    // probe 0 takes old 1, while probe 3 would need old 4 and stays stale.
                    const int oi = i + dx;
                    const int ok = k + dz;
                    if (oi < 0 || ok < 0 || oi >= n || ok >= n) continue;
                    const size_t at = static_cast<size_t>(k) * static_cast<size_t>(n) + static_cast<size_t>(i);
                    shifted_[at] = probes_[static_cast<size_t>(ok) * static_cast<size_t>(n) + static_cast<size_t>(oi)];
                    stale_[at] = 0;
                }
            }
            // A second buffer keeps the copy from overwriting heights still to be moved. Stale
            // entries hold leftovers until step() replaces them, which it does before finish()
            // runs.
            probes_.swap(shifted_);
        }
    }
    center_ = target;
    next_ = 0;
    probes_read_ = 0;
    rendering_ = true;
    moved_ = false;
}

void ParticlesCollisionHeightField3D::step() {
    if (!rendering_) return;
    const size_t n = static_cast<size_t>(probes_n_);
    const float top = center_.y + 0.5f * size_.y;
    const float bottom = center_.y - 0.5f * size_.y;
    const float x0 = center_.x - 0.5f * size_.x;
    const float z0 = center_.z - 0.5f * size_.z;
    int budget = probes_per_frame_;
    for (; next_ < n * n && budget > 0; ++next_) {
        // Reused probes are passed over without using up the budget.
        if (!stale_[next_]) continue;
        // Probes run along x first and sit at cell centres: with n = 4, index 6 is column 2, row
        // 1, so at 0.5 m spacing it lies 1.25 m from x0 and 0.75 m from z0.
        const float x = x0 + (static_cast<float>(next_ % n) + 0.5f) * spacing_;
        const float z = z0 + (static_cast<float>(next_ / n) + 0.5f) * spacing_;
        // Without a probe function, the height is put one metre below the field's bottom.
        probes_[next_] = probe_ ? probe_(x, z, top, bottom) : bottom - 1.0f;
        stale_[next_] = 0;
        --budget;
        ++probes_read_;
    }
    if (next_ >= n * n) finish();
}

void ParticlesCollisionHeightField3D::finish() {
    // Dropped before the end of this method, where start_render() may raise it again for the next
    // pass.
    rendering_ = false;
    probes_valid_ = true;
    ++renders_;
    last_probes_ = probes_read_;
    // Each cell takes the probe it lies over.
    const float cell = size_.x / static_cast<float>(resolution_);
    const int n = probes_n_;
    for (int k = 0; k < resolution_; ++k) {
        // With 1 m cells and 2 m spacing, cell 5 has its centre at 5.5 m, so it takes probe 2. The
        // clamp covers rounded probe counts: 10 m at 3 m spacing has 3 probes, yet the centre at
        // 9.5 m would give index 3.
        const int pk = std::min(static_cast<int>((static_cast<float>(k) + 0.5f) * cell / spacing_), n - 1);
        for (int i = 0; i < resolution_; ++i) {
            const int pi = std::min(static_cast<int>((static_cast<float>(i) + 0.5f) * cell / spacing_), n - 1);
            grid_[static_cast<size_t>(k) * static_cast<size_t>(resolution_) + static_cast<size_t>(i)] =
                probes_[static_cast<size_t>(pk) * static_cast<size_t>(n) + static_cast<size_t>(pi)];
        }
    }
    if (render::RenderServer* server = rs(); server && collider_.is_valid()) {
        // Translation alone is sent, because the probes were laid out along the world axes.
        glm::mat4 at(1.0f);
        at[3] = glm::vec4(center_, 1.0f);
        server->particle_collider_set_transform(collider_, at);
        server->particle_collider_set_heights(collider_, resolution_, grid_);
    }
    // moved_ also records turns and moves that ended back at the centre; neither needs another
    // pass.
    if (moved_ && global_position() != center_) start_render();
    moved_ = false;
}

void ParticlesCollisionHeightField3D::render_now() {
    // With the budget lifted, one step() call carries a pass to its end; the usual budget is put
    // back afterwards.
    const int keep = probes_per_frame_;
    probes_per_frame_ = std::numeric_limits<int>::max();
    // The render under way first (and any its end starts for a move), then one where it stands.
    while (rendering_) step();
    // Skipped when the pass just finished already covers this place; cleared heights, as after a
    // spacing change, force a pass even without a move.
    if (global_position() != center_ || !probes_valid_) start_render();
    while (rendering_) step();
    probes_per_frame_ = keep;
}

}  // namespace engine
