/*
 * Mirrors a node's mesh, settings, place and visibility into an emitter that the renderer holds
 * from tree entry to exit. The fields are the lasting state: setters store first and forward to
 * the renderer when there is one and the emitter exists. Whatever was set outside the tree
 * therefore reaches the emitter through create(), which replays the fields on each entry.
 */
#include "engine/scene3d/particles3d.h"

#include <algorithm>

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"

namespace engine {
namespace {

render::RenderServer* rs() { return World3D::current().render; }

}  // namespace

// Emission starts out equal to one_shot; a later set_settings() with another one_shot leaves
// emitting_ as it was.
Particles3D::Particles3D(std::string name, render::ParticlesSettings settings, std::shared_ptr<Mesh> mesh)
    : Node3D(std::move(name)), settings_(settings), mesh_(std::move(mesh)), emitting_(settings.one_shot) {}

Particles3D::~Particles3D() { release(); }

void Particles3D::set_mesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    if (render::RenderServer* server = rs(); server && particles_.is_valid() && mesh_) server->particles_set_mesh(particles_, mesh_->id());
}

void Particles3D::set_cast_shadows(render::ShadowCasting mode) {
    shadows_ = mode;
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) {
        server->instance_set_cast_shadows(server->particles_get_instance(particles_), mode);
    }
}

void Particles3D::_enter_tree() {
    // The base marks the cached place dirty, and create() reads that place, so the base goes
    // first.
    Node3D::_enter_tree();
    create();
}

void Particles3D::_exit_tree() {
    release();
    Node3D::_exit_tree();
}

void Particles3D::create() {
    render::RenderServer* server = rs();
    // A second emitter would overwrite the id of the first, which could then no longer be freed.
    if (!server || particles_.is_valid()) return;
    particles_ = server->particles_create();
    if (mesh_) server->particles_set_mesh(particles_, mesh_->id());
    server->particles_set_emitter_transform(particles_, global_transform().to_mat4());
    server->particles_set(particles_, settings_);
    const render::InstanceId instance = server->particles_get_instance(particles_);
    server->instance_set_cast_shadows(instance, shadows_);
    server->instance_set_visible(instance, is_visible_in_tree());
    // A steady emitter waits to be turned on; a burst goes off now.
    server->particles_set_emitting(particles_, emitting_);
    // The link is made by id, and an emitter has a valid one only between its own entry and exit,
    // so the sub-emitter should enter the tree before this node.
    if (Particles3D* sub = sub_.get()) server->particles_set_sub_emitter(particles_, sub->particles_id());
    if (!visibility_.is_empty()) place_visibility_box();
}

void Particles3D::release() {
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) server->free(particles_);
    // Clearing the id makes a repeated release() harmless, as when the destructor follows
    // _exit_tree().
    particles_ = {};
}

void Particles3D::set_emitting(bool on) {
    emitting_ = on;
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) server->particles_set_emitting(particles_, on);
}

void Particles3D::set_settings(const render::ParticlesSettings& settings) {
    settings_ = settings;
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) {
        server->particles_set(particles_, settings_);
        // The on/off state is sent again after the settings, in the same order as in create().
        server->particles_set_emitting(particles_, emitting_);
    }
}

void Particles3D::set_visibility_box(const render::Aabb& box) {
    visibility_ = box;
    place_visibility_box();
}

void Particles3D::place_visibility_box() {
    render::RenderServer* server = rs();
    if (!server || !particles_.is_valid()) return;
    render::Aabb box = visibility_;
    // The box is shifted by the origin alone: (-1, 0, -1) to (1, 2, 1) on a node at (10, 0, 5)
    // becomes (9, 0, 4) to (11, 2, 6). An empty box goes out unshifted and so stays empty.
    if (!box.is_empty()) {
        const glm::vec3 at = global_transform().origin;
        box.min += at;
        box.max += at;
    }
    server->instance_set_custom_aabb(server->particles_get_instance(particles_), box);
}

void Particles3D::retune(const render::ParticlesSettings& settings) {
    // Count and ratio are saved before the overwrite: with 200 at 0.5 here, incoming settings of
    // 50 at 1.0 still leave 200 at 0.5.
    const uint32_t amount = settings_.amount;
    const float ratio = settings_.amount_ratio;
    settings_ = settings;
    settings_.amount = amount;
    settings_.amount_ratio = ratio;
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) server->particles_retune(particles_, settings_);
}

void Particles3D::set_amount_ratio(float ratio) {
    // Stored within 0 to 1, so 1.4 becomes 1; being part of settings_, it is sent again on the
    // next entry.
    settings_.amount_ratio = std::clamp(ratio, 0.0f, 1.0f);
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) {
        server->particles_set_amount_ratio(particles_, settings_.amount_ratio);
    }
}

void Particles3D::set_sub_emitter(Particles3D* sub) {
    sub_ = ObjectRef<Particles3D>(sub);
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) {
        server->particles_set_sub_emitter(particles_, sub ? sub->particles_id() : render::ParticlesId{});
    }
}

void Particles3D::restart() {
    // Set even without an emitter, so a restart asked for outside the tree takes effect on entry.
    emitting_ = true;
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) {
        server->particles_set_emitter_transform(particles_, global_transform().to_mat4());
        server->particles_restart(particles_);
    }
}

void Particles3D::_global_transform_changed() {
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) {
        server->particles_set_emitter_transform(particles_, global_transform().to_mat4());
        // The renderer's box is in world space and has to be placed again after each move.
        if (!visibility_.is_empty()) place_visibility_box();
    }
}

void Particles3D::_visibility_changed() {
    if (render::RenderServer* server = rs(); server && particles_.is_valid()) {
        server->instance_set_visible(server->particles_get_instance(particles_), is_visible_in_tree());
    }
}

}  // namespace engine
