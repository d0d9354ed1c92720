#pragma once
// What a model file holds, read into plain values: the node hierarchy, meshes with their
// materials and textures, the skeleton with its skins, and the clips. Reading fills it on a
// worker thread; building the node tree from it happens on the main thread, as often as
// there are instances to make.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/mesh_arrays.h"
#include "engine/render/texture_data.h"

namespace engine::assets {

// A place relative to the parent, as position, rotation and scale.
struct ModelTransform {
    glm::vec3 position{0.0f};                    // metres
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // unit quaternion (w, x, y, z)
    glm::vec3 scale{1.0f};

    [[nodiscard]] glm::mat4 to_mat4() const;
    [[nodiscard]] static ModelTransform from_mat4(const glm::mat4& m);
};

struct ModelMaterial {
    std::string name;                     // as the file names it (car lamps are found by it)
    glm::vec4 base_color{1.0f};           // linear colour and alpha
    int base_color_texture = -1;          // index into ModelData::textures, -1 for none
    float metallic = 0.0f;                // 0..1
    float roughness = 1.0f;               // 0..1
    glm::vec3 emission{0.0f};             // linear colour
    bool blend = false;                   // alpha blended
    bool double_sided = false;
    bool vertex_colors = false;           // one of its surfaces carries vertex colours
};

// How a skinned mesh is bound: joint j of its vertices follows the bone `joints[j]`, and
// `inverse_binds[j]` takes a vertex from the skeleton's space at bind time to that bone's.
struct ModelSkin {
    std::vector<std::string> joints;
    std::vector<glm::mat4> inverse_binds;
};

struct ModelSurface {
    render::SurfaceArrays arrays;         // positions in the space of the node showing it
    // A skinned surface's positions are in the skeleton's space, and `arrays.bones` holds
    // four joints of the mesh's skin per vertex, `arrays.weights` their weights summing to 1.
    int material = -1;                    // index into ModelData::materials, -1 for the default
};

struct ModelMesh {
    std::string name;
    std::vector<ModelSurface> surfaces;
    int skin = -1;                        // index into ModelData::skins for a skinned mesh
};

// A node of the file that is not a bone. Parents come before their children.
struct ModelNode {
    std::string name;                     // safe for node paths (no ':' '/' '.' '@' '%' '"')
    int parent = -1;                      // -1: child of the model's root
    ModelTransform transform;
    int mesh = -1;                        // index into ModelData::meshes shown here, -1 for none
    int bone_parent = -1;                 // a node hanging from a bone: that bone, and `parent` is -1
    bool to_skeleton = false;             // what the file's node held went to the skeleton (its bones, its skinned meshes)
};

struct ModelBone {
    std::string name;
    int parent = -1;                      // -1 for a root bone; parents come first
    ModelTransform rest;                  // relative to the parent bone (the skeleton for a root)
};

// The skeleton's bones and where it stands under the model's root.
struct ModelSkeleton {
    std::vector<ModelBone> bones;
    ModelTransform transform;             // the skeleton's place in the model
    int parent_node = -1;                 // node holding the skeleton, -1 for the root
    std::vector<int> meshes;              // skinned meshes drawn under the skeleton
};

enum class ModelTrackKind { position, rotation, scale };

// One animated value: a bone ("Skeleton3D:bone") or a node (its path from the model's root).
struct ModelTrack {
    std::string path;
    ModelTrackKind kind = ModelTrackKind::position;
    std::vector<double> times;            // s, increasing
    std::vector<glm::vec3> vectors;       // position and scale keys
    std::vector<glm::quat> rotations;     // rotation keys
};

struct ModelClip {
    std::string name;
    double length = 0.0;                  // s
    std::vector<ModelTrack> tracks;
};

struct ModelData {
    std::string name;                     // the file's stem, the root node's name
    std::vector<ModelNode> nodes;
    std::vector<ModelMesh> meshes;
    std::vector<ModelMaterial> materials;
    std::vector<render::TextureData> textures;
    std::vector<ModelSkin> skins;
    ModelSkeleton skeleton;               // no bones: the model has no skeleton
    std::vector<ModelClip> clips;         // in the file's order

    [[nodiscard]] int find_node(std::string_view name) const;  // -1 when absent
    [[nodiscard]] int find_bone(std::string_view name) const;  // -1 when absent
};

// The name the skeleton node gets; bone tracks are addressed "Skeleton3D:bone".
inline constexpr const char* SKELETON_NODE_NAME = "Skeleton3D";
// The name of the node that holds the file's clips.
inline constexpr const char* ANIMATION_PLAYER_NAME = "AnimationPlayer";

}  // namespace engine::assets
