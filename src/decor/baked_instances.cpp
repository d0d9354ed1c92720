/*
 * Appends transformed copies of source surfaces to growing vertex and index arrays, then hands
 * those arrays to an engine mesh. The optional seal() step belongs after the last add(), because
 * add() discards the digests and mesh() uses them only while there is one per surface.
 */
#include "src/decor/baked_instances.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat3x3.hpp>


namespace game {

void BakedInstances::add(size_t surface, const engine::render::SurfaceArrays& source, const glm::mat4& transform,
                         const ItemData& data) {
    if (surface >= surfaces_.size() || source.positions.empty()) return;
    digests_.clear();
    engine::render::SurfaceArrays& out = surfaces_[surface];
    const size_t n = source.positions.size();
    // Taken before any vertex is appended: with 24 vertices already there, the source's index 2
    // becomes 26.
    const auto base = static_cast<uint32_t>(out.positions.size());
    // The inverse transpose keeps normals perpendicular to their faces when the transform scales
    // its axes unequally.
    const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(transform));
    for (size_t v = 0; v < n; ++v) {
        out.positions.emplace_back(transform * glm::vec4(source.positions[v], 1.0F));
        const glm::vec3 normal = v < source.normals.size() ? source.normals[v] : glm::vec3(0.0F, 1.0F, 0.0F);
        const glm::vec3 moved = normal_matrix * normal;
        const float length = glm::length(moved);
        // A normal that comes out with almost no length would divide by zero, so it points up
        // instead.
        out.normals.push_back(length > 1e-8F ? moved / length : glm::vec3(0.0F, 1.0F, 0.0F));
        out.colors.push_back(v < source.colors.size() ? source.colors[v] : glm::vec4(1.0F));
        out.uvs.push_back(data.uv ? *data.uv : (v < source.uvs.size() ? source.uvs[v] : glm::vec2(0.0F)));
        out.uv2s.push_back(data.uv2 ? *data.uv2 : (v < source.uv2s.size() ? source.uv2s[v] : glm::vec2(0.0F)));
        out.custom.push_back(data.custom);
    }
    if (source.indices.empty()) {
        // Without indices, each three vertices in a row make a triangle: 7 vertices give those
        // starting at 0 and 3, and vertex 6 is in none.
        for (uint32_t i = 0; i + 2 < n; i += 3) {
            out.indices.insert(out.indices.end(), {base + i, base + i + 1, base + i + 2});
        }
    } else {
        for (size_t t = 0; t + 2 < source.indices.size(); t += 3) {
            const uint32_t a = source.indices[t], b = source.indices[t + 1], c = source.indices[t + 2];
            if (a >= n || b >= n || c >= n) continue;  // a triangle off the arrays is dropped whole
            out.indices.insert(out.indices.end(), {base + a, base + b, base + c});
        }
    }
}

// Goes by indices, not vertices: a surface whose triangles were all dropped still counts as empty.
bool BakedInstances::empty() const {
    for (const engine::render::SurfaceArrays& s : surfaces_)
        if (!s.indices.empty()) return false;
    return true;
}

void BakedInstances::seal() {
    digests_.clear();
    for (const engine::render::SurfaceArrays& s : surfaces_) digests_.push_back(engine::digest_of(s));
}

std::shared_ptr<engine::Mesh> BakedInstances::mesh(std::span<const engine::render::MaterialId> materials) const {
    if (empty()) return nullptr;
    auto mesh = std::make_shared<engine::Mesh>();
    for (size_t i = 0; i < surfaces_.size(); ++i) {
        // Skipped surfaces shift the mesh's numbering: if only surface 1 is filled, it is added
        // first, yet still with materials[1] and its own digest.
        if (surfaces_[i].indices.empty()) continue;
        const engine::render::MaterialId material = i < materials.size() ? materials[i] : engine::render::MaterialId{};
        if (digests_.size() == surfaces_.size()) mesh->add_surface(surfaces_[i], material, digests_[i]);
        else mesh->add_surface(surfaces_[i], material);
    }
    return mesh;
}

}  // namespace game
