#include "src/services/instance_params.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"

namespace game {

void InstanceParams::set_param(engine::MeshInstance3D& mesh, std::string_view name, const engine::render::ShaderValue& value) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs || !mesh.instance_id_in_renderer().is_valid()) return;
    rs->instance_set_shader_parameter(mesh.instance_id_in_renderer(), name, value);
}

}  // namespace game
