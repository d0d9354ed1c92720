#pragma once
// The demo humanoid as assimp scene parts, shared by the player's character and the
// pedestrians: the skeleton's nodes, a body mesh skinned to it and clips sampled from body
// poses. The rig is authored facing -z at its own size; a `Figure` may turn everything (bones,
// meshes, keys) half a turn about the vertical, so that it faces +z with its left toward +x,
// and scale its lengths (a child on the adult rig).

#include <functional>
#include <string>
#include <vector>

#include <assimp/scene.h>

#include "tools/citygen/humanoid_mesh.h"
#include "tools/citygen/humanoid_rig.h"

namespace citygen {

struct Figure {
    bool faces_plus_z = false;
    float scale = 1.0f;  // lengths; turns are kept
};

// A node with a translation, child of `parent` (which does not list it yet).
[[nodiscard]] aiNode* new_node(const std::string& name, aiNode* parent, glm::vec3 offset);
void set_children(aiNode* parent, const std::vector<aiNode*>& children);

// The rig's bones as nodes under `armature` (which gets its root bones as children).
void add_skeleton(const HumanoidRig& rig, aiNode* armature, const Figure& figure);

// Binds each vertex of `mesh` wholly to the bone `vertex_bone[v]`: one skin bone per bone that
// vertices follow (named `names[b]`), whose offset takes the rest pose to the bone at `rest[b]`.
// With `every_bone`, every bone named gets its skin bone, weighted or not: the meshes of one
// node then share one list of joints, as the glTF writer, which gives them the first's skin,
// needs.
void bind_vertices(aiMesh* mesh, const std::vector<int>& vertex_bone, const std::vector<std::string>& names,
                   const std::vector<glm::vec3>& rest, bool every_bone = false);

// A mesh bound to the rig, one skin bone per rig bone its vertices follow, vertex colours kept
// (none when the body has none: its material alone colours it).
[[nodiscard]] aiMesh* skinned_mesh(const HumanoidRig& rig, const HumanoidMesh& body, const std::string& name, const Figure& figure,
                                   unsigned material = 0, bool every_bone = false);

// A clip sampled `key_rate` times a second from `pose`; bones that hold one rotation get one key.
[[nodiscard]] aiAnimation* pose_animation(const HumanoidRig& rig, const std::string& name, double length, int key_rate,
                                          const std::function<BodyPose(double)>& pose, const Figure& figure);

}  // namespace citygen
