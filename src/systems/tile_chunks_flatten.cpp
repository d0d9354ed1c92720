/*
 * Merges the surfaces of a mesh into one vertex-coloured surface, so that a single material can
 * draw what needed several. Each material is reduced to one opaque colour, taken from its standard
 * albedo or else from a few shader parameters. Colours are cached for all callers under one lock,
 * and stay until the cache is cleared. The merged arrays can be taken as they are or wrapped in a
 * new mesh that uses the far material.
 */
#include <map>
#include <mutex>
#include <utility>
#include <variant>

#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/tile_chunks.h"

namespace game {

namespace {

constexpr glm::vec4 GREY{0.7f, 0.7f, 0.7f, 1.0f};

// Guards the map behind colour_cache(): hold it for each find, emplace or clear.
std::mutex colour_lock;
std::map<std::pair<uint32_t, uint32_t>, glm::vec4>& colour_cache() {
    static std::map<std::pair<uint32_t, uint32_t>, glm::vec4> cache;
    return cache;
}

// The colour a shader parameter holds, when it holds one.
bool colour_of(const engine::render::ShaderValue* value, glm::vec4& out) {
    if (!value) return false;
    if (const auto* v4 = std::get_if<glm::vec4>(value)) {
        // The alpha is dropped: (0.2, 0.4, 0.6, 0.5) comes out as (0.2, 0.4, 0.6, 1).
        out = glm::vec4(glm::vec3(*v4), 1.0f);
        return true;
    }
    if (const auto* v3 = std::get_if<glm::vec3>(value)) {
        out = glm::vec4(*v3, 1.0f);
        return true;
    }
    return false;
}

glm::vec4 compute_colour(engine::render::MaterialId material) {
    const engine::render::RenderServer* server = engine::World3D::current().render;
    if (!server || !material.is_valid()) return GREY;
    if (const engine::render::StandardMaterial* standard = server->material_get_standard(material)) {
        return glm::vec4(glm::vec3(standard->albedo_color), 1.0f);
    }
    // The first name holding a vec3 or vec4 wins; a parameter of another type counts as absent and
    // the next name is tried.
    for (const char* name : {"albedo", "albedo_color", "base_color", "color"}) {
        glm::vec4 c;
        if (colour_of(server->material_get_param(material, name), c)) return c;
    }
    return GREY;
}

}  // namespace

glm::vec4 TileChunks::material_colour(engine::render::MaterialId material) {
    // The generation is part of the key, so a material that reuses an index does not get its
    // predecessor's colour.
    const std::pair<uint32_t, uint32_t> key(material.index, material.generation);
    {
        // The lock is released before compute_colour runs. Two threads may then work out the same
        // colour, but emplace keeps the first one stored and both return it.
        const std::lock_guard hold(colour_lock);
        const auto it = colour_cache().find(key);
        if (it != colour_cache().end()) return it->second;
    }
    const glm::vec4 c = compute_colour(material);
    const std::lock_guard hold(colour_lock);
    return colour_cache().emplace(key, c).first->second;
}

void TileChunks::forget_material_colours() {
    const std::lock_guard hold(colour_lock);
    colour_cache().clear();
}

engine::render::SurfaceArrays TileChunks::flatten_arrays(const engine::Mesh& mesh, engine::render::MaterialId override,
                                                         bool /*coarse*/) {
    engine::render::SurfaceArrays out;
    for (int si = 0; si < mesh.surface_count(); ++si) {
        const std::shared_ptr<const engine::render::SurfaceArrays>& kept = mesh.kept_arrays(si);
        if (!kept || kept->positions.empty()) continue;
        const engine::render::SurfaceArrays& a = *kept;
        const glm::vec4 colour = material_colour(override.is_valid() ? override : mesh.surface_material(si));
        // Indices are local to their surface. If the first surface brought 4 vertices, index 0 of
        // the second becomes 4.
        const auto base = static_cast<uint32_t>(out.positions.size());
        const size_t n = a.positions.size();
        out.positions.insert(out.positions.end(), a.positions.begin(), a.positions.end());
        // Normals that don't match the vertex count are replaced by straight-up ones, which keeps
        // the merged channels the same length.
        if (a.normals.size() == n) out.normals.insert(out.normals.end(), a.normals.begin(), a.normals.end());
        else out.normals.insert(out.normals.end(), n, glm::vec3(0, 1, 0));
        out.colors.insert(out.colors.end(), n, colour);
        if (a.indices.empty()) {
            // With 7 vertices this makes triangles 0-2 and 3-5; vertex 6 is copied but no triangle
            // uses it.
            for (uint32_t i = 0; i + 2 < n; i += 3) out.indices.insert(out.indices.end(), {base + i, base + i + 1, base + i + 2});
            continue;
        }
        // One or two trailing indices form no triangle: 8 indices are read as 6.
        const size_t count = a.indices.size() - a.indices.size() % 3;
        for (size_t i = 0; i < count; i += 3) {
            // A triangle naming a vertex past the surface's would be drawn from another's.
            if (a.indices[i] >= n || a.indices[i + 1] >= n || a.indices[i + 2] >= n) continue;
            out.indices.insert(out.indices.end(), {base + a.indices[i], base + a.indices[i + 1], base + a.indices[i + 2]});
        }
    }
    return out;
}

std::shared_ptr<engine::Mesh> TileChunks::flatten(const engine::Mesh& mesh, engine::render::MaterialId override,
                                                  bool coarse) {
    auto out = std::make_shared<engine::Mesh>();
    const engine::render::SurfaceArrays arrays = flatten_arrays(mesh, override, coarse);
    // With nothing to merge the caller still gets a mesh, one without surfaces.
    if (!arrays.positions.empty()) out->add_surface(arrays, far_material()->id());
    return out;
}

}  // namespace game
