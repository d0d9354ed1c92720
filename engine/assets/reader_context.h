#pragma once
// The state shared by the steps that turn an assimp scene into ModelData (private to the
// reader).

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <assimp/scene.h>
#include <glm/mat4x4.hpp>

#include "engine/assets/model_data.h"

namespace engine::assets::detail {

[[nodiscard]] glm::mat4 to_glm(const aiMatrix4x4& m);

struct ReaderContext {
    const aiScene* scene = nullptr;
    std::filesystem::path folder;     // nothing outside it is read
    std::filesystem::path model_dir;  // the model file's folder (relative texture paths)
    ModelData* out = nullptr;

    std::unordered_map<const aiNode*, int> node_of;   // ModelNode index
    std::unordered_map<const aiNode*, int> bone_of;   // ModelBone index
    std::unordered_map<std::string, const aiNode*> by_name;  // raw names as the file writes them
    std::unordered_map<const aiNode*, std::string> path_of;   // node path from the model's root
    std::unordered_map<const aiNode*, glm::mat4> global_of;   // model space
    std::unordered_map<std::string, int> texture_of;          // texture key -> ModelData index
    glm::mat4 skeleton_global{1.0f};                          // model space
};

// Steps, in order.
void read_hierarchy(ReaderContext& ctx);  // bones, skeleton, nodes, meshes
void read_materials(ReaderContext& ctx);
void read_clips(ReaderContext& ctx);
// One node's meshes: the rigid ones become a mesh on `node` (-1: none), the skinned ones a
// mesh under the skeleton.
void read_node_meshes(ReaderContext& ctx, const aiNode* source, int node);

}  // namespace engine::assets::detail
