#pragma once
// What particles collide with: boxes (turned and moved with their owner) and height fields (a
// box, level and axis-aligned, whose grid holds the height of the highest surface seen from
// above in each cell). A particle that reaches a collider from outside ends there.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

enum class ParticleColliderKind { box, height_field };

struct ParticleCollider {
    ParticleColliderKind kind = ParticleColliderKind::box;
    glm::mat4 transform{1.0f};  // world; height fields use only its translation (the box's centre)
    glm::mat4 inverse{1.0f};
    glm::vec3 extents{0.5f};    // half size
    int resolution = 0;         // height fields: cells along x and along z
    // Height fields: world heights of the highest surface, row by row along z then x; a cell
    // below the box's bottom holds nothing.
    std::vector<float> heights;

    // The height field's height over world (x, z), or nothing (below the box) outside it.
    [[nodiscard]] bool height_at(float x, float z, float& height) const;
};

}  // namespace engine::render
