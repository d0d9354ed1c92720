/*
 * Builds and shows the quay walls of a map tile in two stages. The first takes the shared water
 * map, gets tile-local triangles from QuayWalls and gives each a flat normal; the second wraps
 * them in a mesh and hangs it on the tile as a child. A null result from the first means there is
 * nothing to draw. The pointer between them is untyped and must hold SurfaceArrays, so both stages
 * change together.
 */
#include "src/systems/quay_wall_hooks.h"

#include "engine/map/map_coords.h"
#include "engine/map/tile_node.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/quay_walls.h"
#include "src/systems/water_map.h"

namespace game {
namespace {

constexpr glm::vec4 STONE{0.52f, 0.51f, 0.48f, 1.0f};

struct Cache {
    engine::render::RenderServer* server = nullptr;
    engine::render::MaterialId material;
};

engine::render::MaterialId stone() {
    static Cache cache;
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (!server) return {};
    // Made again when the current server is not the one that created the cached id. The cache has
    // no lock, so calls must stay on one thread.
    if (cache.server != server || !cache.material.is_valid()) {
        engine::render::StandardMaterial m;
        m.albedo_color = STONE;
        m.roughness = 0.9f;
        // A wall's winding follows its ring's direction, whichever side the water is on, so both
        // faces are drawn.
        m.cull = engine::render::CullMode::disabled;
        cache.server = server;
        cache.material = server->material_create(m);
    }
    return cache.material;
}

}  // namespace

std::shared_ptr<void> QuayWallHooks::end_worker(const engine::map::TileData&, glm::dvec3 origin) {
    const std::shared_ptr<const WaterMap> water = QuayWalls::water();
    if (!water) return nullptr;
    std::vector<glm::vec3> faces = QuayWalls::collision_faces(*water, {origin.x, origin.z}, engine::map::TILE_SIZE);
    if (faces.empty()) return nullptr;
    auto arrays = std::make_shared<engine::render::SurfaceArrays>();
    arrays->positions = std::move(faces);
    arrays->normals.reserve(arrays->positions.size());
    for (size_t i = 0; i + 2 < arrays->positions.size(); i += 3) {
        const glm::vec3& a = arrays->positions[i];
        glm::vec3 n = glm::cross(arrays->positions[i + 1] - a, arrays->positions[i + 2] - a);
        const float len = glm::length(n);
        // A triangle with almost no area has no usable direction; up avoids a division by zero.
        n = len > 1e-6f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
        arrays->normals.insert(arrays->normals.end(), 3, n);
    }
    return arrays;
}

void QuayWallHooks::tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) {
    if (!worker_result) return;
    const auto arrays = std::static_pointer_cast<const engine::render::SurfaceArrays>(worker_result);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(*arrays, stone());
    tile.emplace_child<engine::MeshInstance3D>(LAYER, std::move(mesh));
}

}  // namespace game
