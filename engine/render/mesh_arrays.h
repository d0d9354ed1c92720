#pragma once
// Geometry handed to the server: one surface is a triangle list with optional attributes.
// Front faces wind counter-clockwise seen from outside.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

// Axis-aligned box in metres; an empty box has min > max.
struct Aabb {
    glm::vec3 min{1e30f};
    glm::vec3 max{-1e30f};

    [[nodiscard]] bool is_empty() const { return min.x > max.x; }
    [[nodiscard]] glm::vec3 center() const { return (min + max) * 0.5f; }
    [[nodiscard]] glm::vec3 extent() const { return (max - min) * 0.5f; }
    void expand(glm::vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void merge(const Aabb& other) {
        if (other.is_empty()) return;
        expand(other.min);
        expand(other.max);
    }
};

// The box that holds `box` moved by `transform`.
[[nodiscard]] Aabb transform_aabb(const glm::mat4& transform, const Aabb& box);

struct SurfaceArrays {
    std::vector<glm::vec3> positions;  // metres, model space; required
    std::vector<glm::vec3> normals;    // unit; empty: faces get (0, 1, 0)
    std::vector<glm::vec4> colors;     // vertex colours (linear unless the material reads them as sRGB)
    std::vector<glm::vec2> uvs;        // texture coordinates
    std::vector<glm::vec2> uv2s;       // second set (light or detail maps)
    // Four reals per vertex for the material's own use (CUSTOM0 in its shader code), kept as full
    // floats; empty: the shader reads (0, 0, 0, 0). Any other count than one per vertex is
    // dropped with a warning when the surface is added.
    std::vector<glm::vec4> custom;
    std::vector<uint32_t> indices;     // triangle list; empty: every three positions make a triangle
    // Skinning, both or neither: four bones per vertex (indices into the instance's bone
    // palette, below 256) and their weights (divided by their sum when drawn; all zero: the
    // first bone alone).
    std::vector<glm::uvec4> bones;
    std::vector<glm::vec4> weights;

    [[nodiscard]] uint32_t triangle_count() const {
        return static_cast<uint32_t>((indices.empty() ? positions.size() : indices.size()) / 3);
    }
};

}  // namespace engine::render
