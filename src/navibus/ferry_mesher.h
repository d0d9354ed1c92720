#pragma once
// FerryMesher: the small geometry kit the pontoons are built with: coloured boxes, bars, slabs,
// open tubes and railings gathered into triangle lists, made into meshes that share one
// vertex-coloured material drawn from both faces.

#include <memory>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/physics/physics_types.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/node3d.h"

namespace game {

// A triangle list being built: three positions per triangle, a colour per position.
struct FerryMeshBuilder {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec4> colors;

    [[nodiscard]] int triangle_count() const { return static_cast<int>(positions.size() / 3); }
    void triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 colour);
    // The two triangles (a, b, c) and (a, c, d).
    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 colour);
};

class FerryMesher {
public:
    static constexpr float ROUGHNESS = 0.75f;
    static constexpr float METALLIC = 0.15f;
    static constexpr float BAR_MIN = 0.01f;        // m, shorter bars are left out
    static constexpr float VERTICAL_BAR = 0.95f;   // |dir.y| from which a bar's sides come from +x
    static constexpr float POST_STEP = 1.5f;       // m between railing posts at most
    static constexpr int MAX_POSTS = 1000;         // posts of one railing at most
    static constexpr float TOP_RAIL = 0.05f;       // m
    static constexpr float MID_RAIL = 0.035f;      // m
    static constexpr float POST = 0.04f;           // m
    static constexpr int TUBE_SIDES = 8;

    // The shared material: vertex colours, both faces drawn.
    [[nodiscard]] static std::shared_ptr<engine::Material> material();
    static void clear_caches();

    [[nodiscard]] static FerryMeshBuilder begin() { return {}; }
    // Flat normals, the arrays in one surface with the shared material; null without triangles.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> commit(const FerryMeshBuilder& b);
    // The same triangles as a collision mesh.
    [[nodiscard]] static std::shared_ptr<engine::physics::TriangleMesh> shape(const FerryMeshBuilder& b);

    static void box(FerryMeshBuilder& b, const engine::Transform3D& at, glm::vec3 size, glm::vec3 colour);
    static void bar(FerryMeshBuilder& b, glm::vec3 from, glm::vec3 to, float width, glm::vec3 colour);
    // The ring (x-z) extruded from y0 to y1, its top in `top`, bottom and walls in `side`.
    static void slab(FerryMeshBuilder& b, std::span<const glm::vec2> ring, float y0, float y1, glm::vec3 top,
                     glm::vec3 side);
    static void tube(FerryMeshBuilder& b, glm::vec2 at, float radius, float y0, float y1, glm::vec3 colour,
                     int sides = TUBE_SIDES);
    // A top rail `height` above the line a-b, a middle rail at half of it, posts at most
    // `post_step` apart (both ends included).
    static void railing(FerryMeshBuilder& b, glm::vec3 from, glm::vec3 to, float height, glm::vec3 colour,
                        float post_step = POST_STEP);
    // The number of posts such a railing stands on.
    // Posts of a railing, ends included: one every `post_step` m, MAX_POSTS at most.
    [[nodiscard]] static int post_count(float length, float post_step = POST_STEP);
};

}  // namespace game
