/*
 * Joins roof records and turns a building record into a renderer surface. to_mesh_surface passes
 * the record through to_surface, which leaves out incomplete triangles and attributes and reverses
 * the winding in a new copy.
 */
#include "src/systems/nantes_building_arrays.h"

#include "engine/scene3d/mesh.h"

namespace game {

// `uv2s` and `custom` are not carried over. `out` must not be `roofs` itself, as insert cannot
// take its range from the vector it grows.
void NantesBuildingArrays::append_roof_mesh(BuildingArrays& out, const BuildingArrays& roofs) {
    out.vertices.insert(out.vertices.end(), roofs.vertices.begin(), roofs.vertices.end());
    out.normals.insert(out.normals.end(), roofs.normals.begin(), roofs.normals.end());
    out.uvs.insert(out.uvs.end(), roofs.uvs.begin(), roofs.uvs.end());
    out.colors.insert(out.colors.end(), roofs.colors.begin(), roofs.colors.end());
}

engine::render::SurfaceArrays NantesBuildingArrays::to_surface(const BuildingArrays& arrays) {
    engine::render::SurfaceArrays s;
    const std::size_t count = arrays.vertices.size();
    // Whole triangles only: of 8 vertices, 6 are used.
    const std::size_t n = count - count % 3;
    // Compared with the full count, not `n`: an attribute of another length is left out whole,
    // which keeps the indexing below in range.
    const bool with_normals = arrays.normals.size() == count;
    const bool with_uvs = arrays.uvs.size() == count;
    const bool with_uv2s = arrays.uv2s.size() == count;
    const bool with_colors = arrays.colors.size() == count;
    const bool with_custom = arrays.custom.size() == 4 * count;
    s.positions.reserve(n);
    if (with_normals) s.normals.reserve(n);
    if (with_uvs) s.uvs.reserve(n);
    if (with_uv2s) s.uv2s.reserve(n);
    if (with_colors) s.colors.reserve(n);
    if (with_custom) s.custom.reserve(n);
    // Two triangles come out in the order 0, 2, 1, 3, 5, 4, each attribute following its vertex.
    for (std::size_t t = 0; t < n; t += 3) {
        // The second and third vertices swap: clockwise fronts become counter-clockwise ones.
        for (const std::size_t i : {t, t + 2, t + 1}) {
            s.positions.push_back(arrays.vertices[i]);
            if (with_normals) s.normals.push_back(arrays.normals[i]);
            if (with_uvs) s.uvs.push_back(arrays.uvs[i]);
            if (with_uv2s) s.uv2s.push_back(arrays.uv2s[i]);
            if (with_colors) s.colors.push_back(arrays.colors[i]);
            if (with_custom) {
                const float* c = &arrays.custom[4 * i];
                s.custom.emplace_back(c[0], c[1], c[2], c[3]);
            }
        }
    }
    return s;
}

void NantesBuildingArrays::to_mesh_surface(engine::Mesh& mesh, const BuildingArrays& arrays,
                                           engine::render::MaterialId material) {
    if (arrays.vertices.size() < 3) return;
    mesh.add_surface(to_surface(arrays), material);
}

}  // namespace game
