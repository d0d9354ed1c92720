#include "engine/scene3d/light3d.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace engine {

namespace {
render::RenderServer* rs() { return World3D::current().render; }
}  // namespace

Light3D::Light3D(std::string name, render::LightType t, render::LightSettings settings)
    : Node3D(std::move(name)), type(t), config(settings) {}

Light3D::~Light3D() {
    if (light.is_valid() && rs()) rs()->free(light);
}

void Light3D::set_settings(const render::LightSettings& settings) {
    config = settings;
    push();
}

void Light3D::push() {
    if (!light.is_valid() || !rs()) return;
    render::LightSettings s = config;
    s.visible = config.visible && is_visible_in_tree();
    rs()->light_set(light, s);
    rs()->light_set_transform(light, global_transform().to_mat4());
}

void Light3D::_enter_tree() {
    Node3D::_enter_tree();
    if (rs() && !light.is_valid()) light = rs()->light_create(type);
    push();
}

void Light3D::_exit_tree() {
    if (light.is_valid() && rs()) rs()->free(light);
    light = {};
    Node3D::_exit_tree();
}

void Light3D::_global_transform_changed() {
    if (light.is_valid() && rs() && is_inside_tree()) rs()->light_set_transform(light, global_transform().to_mat4());
}

void Light3D::_visibility_changed() { push(); }

WorldEnvironment::WorldEnvironment(render::EnvironmentSettings settings, std::string name)
    : Node(std::move(name)), config(settings) {}

void WorldEnvironment::set_settings(const render::EnvironmentSettings& settings) {
    config = settings;
    if (is_inside_tree() && rs()) rs()->environment_set(config);
}

void WorldEnvironment::_enter_tree() {
    if (rs()) rs()->environment_set(config);
}

}  // namespace engine
