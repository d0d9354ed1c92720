#include "engine/scene3d/mesh.h"

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace engine {

Mesh::Mesh() {
    if (auto* rs = World3D::current().render) mesh = rs->mesh_create();
}

Mesh::~Mesh() {
    if (auto* rs = World3D::current().render) rs->free(mesh);
}

void Mesh::add_surface(const render::SurfaceArrays& arrays, render::MaterialId material) {
    ++surfaces;
    triangles += arrays.triangle_count();
    if (auto* rs = World3D::current().render) rs->mesh_add_surface(mesh, arrays, material);
}

Material::Material(const render::StandardMaterial& settings) {
    if (auto* rs = World3D::current().render) material = rs->material_create(settings);
}

Material::~Material() {
    if (auto* rs = World3D::current().render) rs->free(material);
}

void Material::set(const render::StandardMaterial& settings) {
    if (auto* rs = World3D::current().render) rs->material_set_standard(material, settings);
}

}  // namespace engine
