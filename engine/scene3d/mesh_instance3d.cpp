#include "engine/scene3d/mesh_instance3d.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace engine {

namespace {
render::RenderServer* rs() { return World3D::current().render; }
}  // namespace

MeshInstance3D::MeshInstance3D(std::string name, std::shared_ptr<Mesh> mesh)
    : Node3D(std::move(name)), shown(std::move(mesh)) {}

MeshInstance3D::~MeshInstance3D() {
    if (instance.is_valid() && rs()) rs()->free(instance);
}

void MeshInstance3D::set_mesh(std::shared_ptr<Mesh> mesh) {
    shown = std::move(mesh);
    if (instance.is_valid() && rs()) rs()->instance_set_mesh(instance, shown ? shown->id() : render::MeshId{});
}

void MeshInstance3D::set_material_override(std::shared_ptr<Material> material) {
    material_override = std::move(material);
    if (instance.is_valid() && rs()) {
        rs()->instance_set_material_override(instance, material_override ? material_override->id() : render::MaterialId{});
    }
}

void MeshInstance3D::set_cast_shadows(render::ShadowCasting mode) {
    shadows = mode;
    if (instance.is_valid() && rs()) rs()->instance_set_cast_shadows(instance, mode);
}

void MeshInstance3D::set_visibility_range(const render::VisibilityRange& r) {
    range = r;
    if (instance.is_valid() && rs()) rs()->instance_set_visibility_range(instance, r);
}

void MeshInstance3D::push_all() {
    render::RenderServer* server = rs();
    if (!server || !instance.is_valid()) return;
    server->instance_set_mesh(instance, shown ? shown->id() : render::MeshId{});
    if (material_override) server->instance_set_material_override(instance, material_override->id());
    server->instance_set_cast_shadows(instance, shadows);
    server->instance_set_visibility_range(instance, range);
    server->instance_set_transform(instance, global_transform().to_mat4());
    server->instance_set_visible(instance, is_visible_in_tree());
}

void MeshInstance3D::_enter_tree() {
    Node3D::_enter_tree();
    if (rs() && !instance.is_valid()) instance = rs()->instance_create();
    push_all();
}

void MeshInstance3D::_exit_tree() {
    if (instance.is_valid() && rs()) rs()->free(instance);
    instance = {};
    Node3D::_exit_tree();
}

void MeshInstance3D::_global_transform_changed() {
    if (instance.is_valid() && rs() && is_inside_tree()) rs()->instance_set_transform(instance, global_transform().to_mat4());
}

void MeshInstance3D::_visibility_changed() {
    if (instance.is_valid() && rs()) rs()->instance_set_visible(instance, is_visible_in_tree());
}

}  // namespace engine
