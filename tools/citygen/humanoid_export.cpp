/*
 * Turns the rig, its body mesh and its poses into Assimp nodes, a skinned mesh and an animation.
 * Positions, normals and rotations pass through the same placing and turning for the figure, so
 * the skeleton, the bind matrices and the keys agree on scale and facing. Nodes, mesh bones and
 * animation channels are tied together only by bone name. Objects and arrays are allocated with
 * new because Assimp's own destructors release them once they are attached to a scene.
 */
#include "tools/citygen/humanoid_export.h"

#include <algorithm>
#include <cmath>

#include "tools/citygen/model_mesh.h"

namespace citygen {

namespace {

// A length of the rig as the figure has it: scaled, and turned half a turn about the vertical
// for a figure that faces +z.
glm::vec3 place(glm::vec3 v, const Figure& f) { return (f.faces_plus_z ? glm::vec3(-v.x, v.y, -v.z) : v) * f.scale; }
// Directions take the half turn but not the scale, so normals keep their length. For a rotation,
// the same half turn about y negates the x and z parts of its axis and leaves the angle alone.
glm::vec3 turn(glm::vec3 v, const Figure& f) { return f.faces_plus_z ? glm::vec3(-v.x, v.y, -v.z) : v; }
glm::quat turn(glm::quat q, const Figure& f) { return f.faces_plus_z ? glm::quat(q.w, -q.x, q.y, -q.z) : q; }

}  // namespace

// Only the link up to the parent is set here; the parent doesn't know the child until set_children
// is called.
aiNode* new_node(const std::string& name, aiNode* parent, glm::vec3 offset) {
    auto* n = new aiNode(name);
    n->mParent = parent;
    aiMatrix4x4::Translation(aiVector3D(offset.x, offset.y, offset.z), n->mTransformation);
    return n;
}

// Meant for one call per parent, with the full list, since it sets a new array rather than
// appending. A leaf keeps its null array and zero count.
void set_children(aiNode* parent, const std::vector<aiNode*>& children) {
    if (children.empty()) return;
    parent->mNumChildren = static_cast<unsigned>(children.size());
    parent->mChildren = new aiNode*[children.size()];
    for (size_t i = 0; i < children.size(); ++i) parent->mChildren[i] = children[i];
}

void add_skeleton(const HumanoidRig& rig, aiNode* armature, const Figure& figure) {
    std::vector<aiNode*> nodes;
    std::vector<std::vector<aiNode*>> children(rig.bones().size());
    std::vector<aiNode*> roots;
    for (const RigBone& b : rig.bones()) {
        // Looking the parent up in `nodes` requires the rig to list each parent before its
        // children.
        aiNode* parent = b.parent >= 0 ? nodes[static_cast<size_t>(b.parent)] : armature;
        nodes.push_back(new_node(b.name, parent, place(b.offset, figure)));
        (b.parent >= 0 ? children[static_cast<size_t>(b.parent)] : roots).push_back(nodes.back());
    }
    // Children are attached in a second pass because the arrays have a fixed size, known only once
    // every bone has been visited.
    for (size_t b = 0; b < nodes.size(); ++b) set_children(nodes[b], children[b]);
    set_children(armature, roots);
}

// Each vertex follows a single bone with full weight. `vertex_bone` needs an entry per vertex, and
// its values index `names` and `rest`. Bones without vertices are dropped unless `every_bone` is
// set.
void bind_vertices(aiMesh* mesh, const std::vector<int>& vertex_bone, const std::vector<std::string>& names,
                   const std::vector<glm::vec3>& rest, bool every_bone) {
    std::vector<aiBone*> bones;
    for (size_t b = 0; b < names.size(); ++b) {
        std::vector<aiVertexWeight> weights;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            if (vertex_bone[v] == static_cast<int>(b)) weights.emplace_back(v, 1.0f);
        }
        if (weights.empty() && !every_bone) continue;
        auto* bone = new aiBone();
        bone->mName = names[b];
        // The offset matrix takes a vertex from mesh space to bone space: for a bone resting at
        // height 1.0, a vertex at 1.2 becomes 0.2. A translation is enough because the skeleton's
        // nodes have no rest rotation.
        aiMatrix4x4::Translation(aiVector3D(-rest[b].x, -rest[b].y, -rest[b].z), bone->mOffsetMatrix);
        bone->mNumWeights = static_cast<unsigned>(weights.size());
        if (!weights.empty()) {
            bone->mWeights = new aiVertexWeight[weights.size()];
            std::copy(weights.begin(), weights.end(), bone->mWeights);
        }
        bones.push_back(bone);
    }
    mesh->mNumBones = static_cast<unsigned>(bones.size());
    mesh->mBones = new aiBone*[bones.size()];
    std::copy(bones.begin(), bones.end(), mesh->mBones);
}

aiMesh* skinned_mesh(const HumanoidRig& rig, const HumanoidMesh& body, const std::string& name, const Figure& figure,
                     unsigned material, bool every_bone) {
    std::vector<glm::vec3> positions, normals;
    for (const glm::vec3& p : body.positions) positions.push_back(place(p, figure));
    for (const glm::vec3& n : body.normals) normals.push_back(turn(n, figure));
    aiMesh* m = triangle_mesh(name, positions, normals, body.indices, material);
    // Colours are copied only when there is one per position; otherwise the mesh goes without.
    if (body.colors.size() == body.positions.size()) {
        m->mColors[0] = new aiColor4D[m->mNumVertices];
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            m->mColors[0][v] = {body.colors[v].r, body.colors[v].g, body.colors[v].b, body.colors[v].a};
        }
    }
    std::vector<std::string> names;
    std::vector<glm::vec3> rest;
    for (size_t b = 0; b < rig.bones().size(); ++b) {
        names.push_back(rig.bones()[b].name);
        rest.push_back(place(rig.rest_position(static_cast<int>(b)), figure));
    }
    bind_vertices(m, body.bone, names, rest, every_bone);
    return m;
}

aiAnimation* pose_animation(const HumanoidRig& rig, const std::string& name, double length, int key_rate,
                            const std::function<BodyPose(double)>& pose, const Figure& figure) {
    auto* a = new aiAnimation();
    a->mName = name;
    // Key times in seconds as they are given.
    a->mTicksPerSecond = 1.0;
    a->mDuration = length;
    // Counts intervals, so there is one key more: 0.7 s at 60 keys per second gives 42 intervals
    // and 43 keys, both ends included. The minimum of 1 avoids dividing by zero for a very short
    // clip.
    const int count = std::max(1, static_cast<int>(std::lround(length * key_rate)));
    std::vector<std::vector<BoneRotation>> samples;
    for (int k = 0; k <= count; ++k) samples.push_back(rig.solve(pose(length * k / count)));
    const size_t bones = rig.bones().size();
    a->mNumChannels = static_cast<unsigned>(bones);
    a->mChannels = new aiNodeAnim*[bones];
    for (size_t b = 0; b < bones; ++b) {
        auto* ch = new aiNodeAnim();
        ch->mNodeName = rig.bones()[b].name;
        const bool moves = rig.bones()[b].parent < 0;  // only the hips move; the other bones turn
        // A bone that holds one rotation through the clip gets one key (files stay small).
        bool turns = false;
        for (int k = 1; k <= count && !turns; ++k) {
            // The absolute value is needed because q and -q are the same rotation. Comparing with
            // the first sample rather than the previous one also catches a slow drift. The
            // tolerance is about a thousandth of a radian.
            turns = std::abs(glm::dot(samples[static_cast<size_t>(k)][b].rotation, samples[0][b].rotation)) < 1.0f - 1e-7f;
        }
        ch->mNumPositionKeys = moves ? static_cast<unsigned>(count + 1) : 1;
        ch->mPositionKeys = new aiVectorKey[ch->mNumPositionKeys];
        ch->mNumRotationKeys = turns ? static_cast<unsigned>(count + 1) : 1;
        ch->mRotationKeys = new aiQuatKey[ch->mNumRotationKeys];
        ch->mNumScalingKeys = 1;
        ch->mScalingKeys = new aiVectorKey[1];
        ch->mScalingKeys[0] = aiVectorKey(0.0, aiVector3D(1, 1, 1));
        for (int k = 0; k <= count; ++k) {
            const double t = length * k / count;
            const glm::vec3 p = place(samples[static_cast<size_t>(k)][b].position, figure);
            const glm::quat q = turn(samples[static_cast<size_t>(k)][b].rotation, figure);
            // A track that holds still has room for one key only, so just k = 0 may be written to
            // it.
            if (moves || k == 0) ch->mPositionKeys[k] = aiVectorKey(t, aiVector3D(p.x, p.y, p.z));
            if (turns || k == 0) ch->mRotationKeys[k] = aiQuatKey(t, aiQuaternion(q.w, q.x, q.y, q.z));
        }
        a->mChannels[b] = ch;
    }
    return a;
}

}  // namespace citygen
