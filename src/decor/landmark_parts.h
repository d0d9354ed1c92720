#pragma once
// LandmarkParts: what the landmarks node does to the meshes of a landmark model: their places in
// the model, their visibility ranges, the ground draping of their low vertices, and the
// collision shapes made of them.

#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/instance_settings.h"
#include "engine/render/mesh_arrays.h"
#include "src/decor/landmarks.h"

namespace engine {
class MeshInstance3D;
class Node;
class Node3D;
class StaticBody3D;
namespace assets {
struct ModelData;
struct ModelMesh;
}  // namespace assets
}  // namespace engine

namespace game {

// A mesh node of a landmark model.
struct LandmarkPart {
    engine::MeshInstance3D* node = nullptr;
    glm::mat4 to_model{1.0F};                       // its place relative to the model
    const engine::assets::ModelMesh* mesh = nullptr;  // the file's mesh it shows; null when unknown
    bool removed = false;                           // a collision mesh taken out of the model
};

class LandmarkParts {
public:
    // Calls `f` on every mesh node under `node`, `node` included, depth first.
    static void each_mesh(engine::Node& node, const std::function<void(engine::MeshInstance3D&)>& f);
    // Whether a data-folder file exists (a path the folder refuses does not).
    [[nodiscard]] static bool data_file_exists(const std::string& relative);
    // Every mesh node of the instance, depth first, with the file's mesh of the same name.
    [[nodiscard]] static std::vector<LandmarkPart> of(engine::Node3D& model, const engine::assets::ModelData& data);
    // The range of a mesh named `name`: to the reach; "_lod0" ends at `lod`, "_lod1" begins there.
    [[nodiscard]] static engine::render::VisibilityRange visibility(std::string_view name, double lod, double reach);
    // Moves the vertices lower than `below` (model frame) onto the graded floor or the terrain.
    static void drape_to_terrain(std::vector<LandmarkPart>& parts, glm::dvec3 origin, double below);
    // The box of the model's direct mesh children, their transforms not applied; a 10 × 20 × 10 m
    // box standing at the origin when there is none.
    [[nodiscard]] static LandmarkBox children_box(const engine::Node3D& model, const engine::assets::ModelData& data);
    // Adds a box shape, scaled, to the body.
    static void add_box(engine::StaticBody3D& body, const LandmarkBox& box, float scale);
    // One triangle-mesh shape per "_collision" mesh, or per mesh when there is none; the
    // "_collision" meshes are then taken out of the model.
    static void add_mesh_collisions(engine::StaticBody3D& body, std::vector<LandmarkPart>& parts, float scale);
};

}  // namespace game
