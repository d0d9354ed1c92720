#pragma once
// Mesh: a render mesh shared by the nodes that show it, freed with its last holder. Meshes are
// built from arrays on worker threads and uploaded on the main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/material_settings.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "engine/render/shader_value.h"

namespace engine::render {
class RenderServer;
}

namespace engine {

// What is kept of each surface once it is uploaded: its sizes and digests of its arrays, so
// that two builds of the same geometry can be compared without keeping the arrays.
struct SurfaceDigest {
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    uint32_t positions = 0;  // digest32 of the array's bytes
    uint32_t indices = 0;
    uint32_t normals = 0;
    uint32_t uvs = 0;
    uint32_t colors = 0;
};

// A 32-bit digest of raw bytes, eight at a time: equal bytes give equal digests on every run.
[[nodiscard]] uint32_t digest32(const void* data, size_t bytes);
// The digest of a surface's arrays (costly on large arrays: workers compute it ahead).
[[nodiscard]] SurfaceDigest digest_of(const render::SurfaceArrays& arrays);

class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void add_surface(const render::SurfaceArrays& arrays, render::MaterialId material = {});
    // The same with the arrays' digest already computed.
    void add_surface(const render::SurfaceArrays& arrays, render::MaterialId material, const SurfaceDigest& digest);
    // The same, the mesh keeping the arrays for whoever later reshapes it (cuts it into cells).
    void add_kept_surface(std::shared_ptr<const render::SurfaceArrays> arrays, render::MaterialId material,
                          const SurfaceDigest& digest);
    // The arrays of surface `i` when they were kept, else null.
    [[nodiscard]] const std::shared_ptr<const render::SurfaceArrays>& kept_arrays(int i) const;
    [[nodiscard]] render::MaterialId surface_material(int i) const;
    // The name the model file gives surface `i`'s material ("" when unnamed).
    void set_surface_name(int i, std::string name);
    [[nodiscard]] const std::string& surface_name(int i) const;
    [[nodiscard]] int surface_count() const { return surfaces_; }
    [[nodiscard]] uint32_t triangle_count() const { return triangles_; }
    [[nodiscard]] render::MeshId id() const { return mesh_; }
    [[nodiscard]] const std::vector<SurfaceDigest>& digests() const { return surface_digests_; }

private:
    render::MeshId mesh_;
    std::vector<SurfaceDigest> surface_digests_;
    std::vector<render::MaterialId> surface_materials_;
    std::vector<std::string> surface_names_;
    std::vector<std::shared_ptr<const render::SurfaceArrays>> kept_;  // one slot per surface, null when not kept
    int surfaces_ = 0;
    uint32_t triangles_ = 0;
};

// A material shared like a mesh: the standard lit material, or one drawn by a shader.
class Material {
public:
    explicit Material(const render::StandardMaterial& settings = {});
    explicit Material(render::ShaderId shader);
    // A copy of a shader material (its parameters and next pass) drawn with `shader`; a null
    // material when the source is not a shader material.
    [[nodiscard]] static std::shared_ptr<Material> copy_with_shader(const Material& source, render::ShaderId shader);
    // The same from a material of the current renderer known by its id (a mesh's own).
    [[nodiscard]] static std::shared_ptr<Material> copy_with_shader(render::MaterialId source, render::ShaderId shader);
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    void set(const render::StandardMaterial& settings);
    // A parameter of a shader material.
    void set_param(std::string_view name, const render::ShaderValue& value);
    // Its place among blended surfaces: lower drawn first (RenderServer::material_set_render_priority).
    void set_render_priority(int priority);
    [[nodiscard]] render::MaterialId id() const { return material_; }
    // The shader of a shader material; none for a standard one.
    [[nodiscard]] render::ShaderId shader() const;

private:
    render::RenderServer* server_ = nullptr;  // the renderer the id belongs to (freed there only)
    render::MaterialId material_;
};

}  // namespace engine
