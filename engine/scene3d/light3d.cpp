/*
 * Keeps light and environment settings in nodes and passes them on to the renderer. A render light
 * is created on entering the tree and freed on leaving it, so settings changed in between are
 * stored and sent by push() at the next entry.
 */
#include "engine/scene3d/light3d.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace engine {

namespace {
render::RenderServer* rs() { return World3D::current().render; }
}  // namespace

Light3D::Light3D(std::string name, render::LightType t, render::LightSettings settings)
    : Node3D(std::move(name)), type_(t), config_(settings) {}

Light3D::~Light3D() {
    if (light_.is_valid() && rs()) rs()->free(light_);
}

void Light3D::set_settings(const render::LightSettings& settings) {
    config_ = settings;
    push();
}

void Light3D::push() {
    if (!light_.is_valid() || !rs()) return;
    render::LightSettings s = config_;
    // The node's visibility is merged into a copy, so settings() still returns the flag the caller
    // chose and showing the node again restores it.
    s.visible = config_.visible && is_visible_in_tree();
    rs()->light_set(light_, s);
    rs()->light_set_transform(light_, global_transform().to_mat4());
}

void Light3D::_enter_tree() {
    Node3D::_enter_tree();
    if (rs() && !light_.is_valid()) light_ = rs()->light_create(type_);
    push();
}

void Light3D::_exit_tree() {
    if (light_.is_valid() && rs()) rs()->free(light_);
    // An empty handle lets _enter_tree() create a new light if the node comes back.
    light_ = {};
    Node3D::_exit_tree();
}

void Light3D::_global_transform_changed() {
    if (light_.is_valid() && rs() && is_inside_tree()) rs()->light_set_transform(light_, global_transform().to_mat4());
}

void Light3D::_visibility_changed() { push(); }

WorldEnvironment::WorldEnvironment(render::EnvironmentSettings settings, std::string name)
    : Node(std::move(name)), config_(settings) {}

void WorldEnvironment::set_settings(const render::EnvironmentSettings& settings) {
    config_ = settings;
    // Outside the tree the settings are just stored; _enter_tree() sends them.
    if (is_inside_tree() && rs()) rs()->environment_set(config_);
}

void WorldEnvironment::_enter_tree() {
    if (rs()) rs()->environment_set(config_);
}

}  // namespace engine
