#pragma once
// PitchMeshBuilder: collects a pitch's triangles by material name, with an optional collision
// copy, and turns them into one mesh with a surface per material. One per build, used by one
// thread; it keeps nothing between builds.
//
// Triangles are stored counter-clockwise as seen from the side their normal points to (the
// renderer's front faces); texture coordinates are metres: (x, z) on tops, (x + z, −y) on walls.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene3d/mesh.h"

namespace game {

class PitchMeshBuilder {
public:
    struct Bucket {
        std::string material;
        std::vector<glm::vec3> v;
        std::vector<glm::vec3> n;
        std::vector<glm::vec2> uv;
    };
    using Materials = std::function<std::shared_ptr<engine::Material>(std::string_view)>;

    void tri(std::string_view mat, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 normal, bool collide = false);
    // tri(a, b, c) then tri(a, c, d).
    void quad(std::string_view mat, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 normal,
              bool collide = false);
    [[nodiscard]] bool is_empty() const;
    [[nodiscard]] int triangle_count() const;
    // One triangle-list surface per bucket in order of first use, named after its material.
    [[nodiscard]] std::shared_ptr<engine::Mesh> to_mesh(const Materials& materials) const;

    [[nodiscard]] const std::vector<Bucket>& surfaces() const { return surfaces_; }
    // Three points per collision triangle.
    [[nodiscard]] const std::vector<glm::vec3>& collision() const { return collision_; }

private:
    Bucket& bucket(std::string_view mat);

    std::vector<Bucket> surfaces_;
    std::vector<glm::vec3> collision_;
};

}  // namespace game
