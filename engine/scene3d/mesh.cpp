/*
 * Wraps the renderer's meshes and materials in objects that own their handles, and digests
 * geometry for later comparison. The ways of adding a surface all end in the add_surface()
 * overload that takes a digest, which records the surface on the CPU side before uploading it. A
 * Material also remembers the renderer that created it, since its id means nothing to another one.
 */
#include "engine/scene3d/mesh.h"

#include <cstring>

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace engine {

// Folds the data into a 64-bit state word by word, then shortens that to 32 bits. Twelve bytes
// make two words, the second holding four bytes and four zeros. The length is part of the starting
// state, so data that differs only by trailing zeros does not start out alike. Different data can
// still share a digest.
uint32_t digest32(const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = 0x9e3779b97f4a7c15ULL ^ bytes;
    auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
    };
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word = 0;
        // Copying instead of casting the pointer allows data at any alignment.
        std::memcpy(&word, p + i, 8);
        mix(word);
    }
    if (i < bytes) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, bytes - i);
        mix(word);
    }
    return static_cast<uint32_t>(h ^ (h >> 29));
}

namespace {
template <class T>
uint32_t digest_of_array(const std::vector<T>& v) {
    // Bytes are compared, not values, so 0.0 and -0.0 give different digests. An empty vector
    // passes a length of 0 and its pointer is never read.
    return digest32(v.data(), v.size() * sizeof(T));
}
}  // namespace

SurfaceDigest digest_of(const render::SurfaceArrays& a) {
    return SurfaceDigest{static_cast<uint32_t>(a.positions.size()), static_cast<uint32_t>(a.indices.size()),
                         digest_of_array(a.positions), digest_of_array(a.indices), digest_of_array(a.normals),
                         digest_of_array(a.uvs), digest_of_array(a.colors)};
}

Mesh::Mesh() {
    if (auto* rs = World3D::current().render) mesh_ = rs->mesh_create();
}

Mesh::~Mesh() {
    if (auto* rs = World3D::current().render) rs->free(mesh_);
}

void Mesh::add_surface(const render::SurfaceArrays& arrays, render::MaterialId material) {
    add_surface(arrays, material, digest_of(arrays));
}

// Adds one entry to each of the digest, material and kept lists, so that index i means the same
// surface in all of them. The digest is taken as given and not checked against the arrays.
void Mesh::add_surface(const render::SurfaceArrays& arrays, render::MaterialId material, const SurfaceDigest& digest) {
    ++surfaces_;
    triangles_ += arrays.triangle_count();
    surface_digests_.push_back(digest);
    surface_materials_.push_back(material);
    kept_.emplace_back();
    if (auto* rs = World3D::current().render) rs->mesh_add_surface(mesh_, arrays, material);
}

void Mesh::add_kept_surface(std::shared_ptr<const render::SurfaceArrays> arrays, render::MaterialId material,
                            const SurfaceDigest& digest) {
    if (!arrays) return;
    add_surface(*arrays, material, digest);
    // Fills the null slot that add_surface() has just appended, so this must come after that call.
    kept_.back() = std::move(arrays);
}

const std::shared_ptr<const render::SurfaceArrays>& Mesh::kept_arrays(int i) const {
    // The result is a reference, so a bad index needs a lasting null pointer to refer to.
    static const std::shared_ptr<const render::SurfaceArrays> none;
    return i >= 0 && i < static_cast<int>(kept_.size()) ? kept_[static_cast<size_t>(i)] : none;
}

render::MaterialId Mesh::surface_material(int i) const {
    return i >= 0 && i < static_cast<int>(surface_materials_.size()) ? surface_materials_[static_cast<size_t>(i)]
                                                                      : render::MaterialId{};
}

void Mesh::set_surface_name(int i, std::string name) {
    if (i < 0 || i >= surfaces_) return;
    // Names get slots only once one is set: naming surface 1 of three makes three slots, two of
    // them empty. Surfaces added later have no slot until the next naming, which is why
    // surface_name() checks this list's own size.
    if (surface_names_.size() < static_cast<size_t>(surfaces_)) surface_names_.resize(static_cast<size_t>(surfaces_));
    surface_names_[static_cast<size_t>(i)] = std::move(name);
}

const std::string& Mesh::surface_name(int i) const {
    static const std::string none;
    return i >= 0 && i < static_cast<int>(surface_names_.size()) ? surface_names_[static_cast<size_t>(i)] : none;
}

Material::Material(render::ShaderId shader) : server_(World3D::current().render) {
    if (server_) material_ = server_->material_create_custom(shader);
}

std::shared_ptr<Material> Material::copy_with_shader(const Material& source, render::ShaderId shader) {
    if (source.server_ != World3D::current().render) return nullptr;
    return copy_with_shader(source.material_, shader);
}

std::shared_ptr<Material> Material::copy_with_shader(render::MaterialId source, render::ShaderId shader) {
    render::RenderServer* rs = World3D::current().render;
    if (!rs || !rs->material_get_shader(source).is_valid()) return nullptr;
    auto copy = std::make_shared<Material>(render::StandardMaterial{});
    // The constructor has already made a standard material, which is freed here so that the
    // wrapper owns just the duplicate and its destructor frees that.
    rs->free(copy->material_);
    copy->material_ = rs->material_duplicate(source, shader);
    return copy;
}

render::ShaderId Material::shader() const {
    return server_ && server_ == World3D::current().render ? server_->material_get_shader(material_) : render::ShaderId{};
}

void Material::set_param(std::string_view name, const render::ShaderValue& value) {
    if (auto* rs = World3D::current().render) rs->material_set_param(material_, name, value);
}

void Material::set_render_priority(int priority) {
    if (server_) server_->material_set_render_priority(material_, priority);
}

Material::Material(const render::StandardMaterial& settings) : server_(World3D::current().render) {
    if (server_) material_ = server_->material_create(settings);
}

Material::~Material() {
    // A material outliving its renderer (one replaced since) has nothing left to free.
    if (server_ && server_ == World3D::current().render) server_->free(material_);
}

void Material::set(const render::StandardMaterial& settings) {
    if (auto* rs = World3D::current().render) rs->material_set_standard(material_, settings);
}

}  // namespace engine
