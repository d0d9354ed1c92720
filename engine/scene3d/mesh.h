#pragma once
// Mesh: a render mesh shared by the nodes that show it, freed with its last holder. Meshes are
// built from arrays on worker threads and uploaded on the main thread.

#include <memory>
#include <vector>

#include "engine/render/material_settings.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"

namespace engine {

class Mesh {
public:
    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void add_surface(const render::SurfaceArrays& arrays, render::MaterialId material = {});
    [[nodiscard]] int surface_count() const { return surfaces; }
    [[nodiscard]] uint32_t triangle_count() const { return triangles; }
    [[nodiscard]] render::MeshId id() const { return mesh; }

private:
    render::MeshId mesh;
    int surfaces = 0;
    uint32_t triangles = 0;
};

// A material shared like a mesh.
class Material {
public:
    explicit Material(const render::StandardMaterial& settings = {});
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    void set(const render::StandardMaterial& settings);
    [[nodiscard]] render::MaterialId id() const { return material; }

private:
    render::MaterialId material;
};

}  // namespace engine
