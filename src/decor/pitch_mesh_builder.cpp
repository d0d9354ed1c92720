/*
 * Sorts incoming triangles into one bucket per material name and later copies the buckets into the
 * surfaces of a mesh. A quad goes through tri, which sets the winding, derives the texture
 * coordinates and, on request, records the corners for collision. to_mesh leaves the buckets as
 * they are, so it can be called again.
 */
#include "src/decor/pitch_mesh_builder.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace game {

PitchMeshBuilder::Bucket& PitchMeshBuilder::bucket(std::string_view mat) {
    for (Bucket& b : surfaces_) {
        if (b.material == mat) return b;
    }
    // Adding a bucket may move the others in memory, so a reference returned earlier must not be
    // used after this.
    surfaces_.push_back({std::string(mat), {}, {}, {}});
    return surfaces_.back();
}

void PitchMeshBuilder::tri(std::string_view mat, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 normal, bool collide) {
    // With a (0,0,0), b (1,0,0), c (0,0,1) and an up normal, the cross product is (0,-1,0), the
    // dot product -1, and b and c change places.
    if (glm::dot(glm::cross(b - a, c - a), normal) < 0.0F) std::swap(b, c);
    Bucket& out = bucket(mat);
    const bool top = std::abs(normal.y) > 0.7F;
    for (const glm::vec3& p : {a, b, c}) {
        out.v.push_back(p);
        out.n.push_back(normal);
        out.uv.push_back(top ? glm::vec2(p.x, p.z) : glm::vec2(p.x + p.z, -p.y));
        if (collide) collision_.push_back(p);
    }
}

void PitchMeshBuilder::quad(std::string_view mat, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 normal,
                            bool collide) {
    tri(mat, a, b, c, normal, collide);
    tri(mat, a, c, d, normal, collide);
}

bool PitchMeshBuilder::is_empty() const { return triangle_count() == 0; }

int PitchMeshBuilder::triangle_count() const {
    std::size_t n = 0;
    for (const Bucket& b : surfaces_) n += b.v.size() / 3;
    return static_cast<int>(n);
}

std::shared_ptr<engine::Mesh> PitchMeshBuilder::to_mesh(const Materials& materials) const {
    auto mesh = std::make_shared<engine::Mesh>();
    for (const Bucket& b : surfaces_) {
        if (b.v.empty()) continue;
        engine::render::SurfaceArrays arrays;
        arrays.positions = b.v;
        arrays.normals = b.n;
        arrays.uvs = b.uv;
        const std::shared_ptr<engine::Material> material = materials ? materials(b.material) : nullptr;
        mesh->add_surface(arrays, material ? material->id() : engine::render::MaterialId{});
        mesh->set_surface_name(mesh->surface_count() - 1, b.material);
    }
    return mesh;
}

}  // namespace game
