#pragma once
// Small geometry and camera helpers shared by the render tests and benchmarks.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh_arrays.h"

namespace engine::render::testing {

// An axis-aligned box centred on the origin, 24 vertices with face normals, 12 triangles.
inline SurfaceArrays box_arrays(glm::vec3 half) {
    SurfaceArrays a;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes across the face, ordered so that the face winds counter-clockwise from outside.
        const glm::vec3 u = glm::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) * n.y : glm::vec3(-n.z, 0, n.x);
        const glm::vec3 v = glm::cross(n, u);
        const uint32_t base = static_cast<uint32_t>(a.positions.size());
        const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& k : s) {
            a.positions.push_back((n + u * k[0] + v * k[1]) * half);
            a.normals.push_back(n);
            a.uvs.push_back({k[0] * 0.5f + 0.5f, k[1] * 0.5f + 0.5f});
        }
        for (const uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) a.indices.push_back(base + i);
    }
    return a;
}

inline glm::mat4 at(glm::vec3 position) { return glm::translate(glm::mat4(1.0f), position); }

// The transform of a camera at `eye` looking at `target`.
inline glm::mat4 looking_at(glm::vec3 eye, glm::vec3 target) {
    const glm::vec3 dir = glm::normalize(target - eye);
    const glm::vec3 up = glm::abs(dir.y) > 0.99f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
    return glm::inverse(glm::lookAt(eye, target, up));
}

// The transform of a directional light shining along `direction`.
inline glm::mat4 shining(glm::vec3 direction) { return looking_at(glm::vec3(0.0f), direction); }

}  // namespace engine::render::testing
