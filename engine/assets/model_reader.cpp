/*
 * Turns a model file into ModelData: the path is checked, assimp imports the file, and the
 * resulting scene is read into plain values. A ReaderContext carries the shared state between the
 * passes, mapping assimp nodes to their bones, model nodes and paths. The hierarchy pass first
 * indexes the nodes, then settles which are bones, then walks the tree to emit bones and nodes,
 * and reads meshes last. Clips come after it because their tracks are addressed through the maps
 * it fills.
 */
#include "engine/assets/model_reader.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <set>
#include <unordered_set>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>

#include "engine/assets/confined_io_system.h"
#include "engine/assets/data_file.h"
#include "engine/assets/reader_context.h"
#include "engine/os/folders.h"

namespace fs = std::filesystem;

namespace engine::assets {

namespace detail {

glm::mat4 to_glm(const aiMatrix4x4& m) {
    // assimp's matrices are row-major, glm's column-major.
    return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

namespace {

struct BoneSet {
    std::unordered_set<const aiNode*> bones;
    const aiNode* armature = nullptr;  // the node the skeleton stands in, null for the root
};

void index_nodes(ReaderContext& ctx, const aiNode* node, const glm::mat4& parent_global) {
    // emplace keeps the first node of a given name, in depth-first order; later namesakes cannot
    // be found by name.
    ctx.by_name.emplace(node->mName.C_Str(), node);
    const glm::mat4 global = parent_global * to_glm(node->mTransformation);
    ctx.global_of[node] = global;
    for (unsigned i = 0; i < node->mNumChildren; ++i) index_nodes(ctx, node->mChildren[i], global);
}

// Collects a and all its ancestors, then climbs from b to the first one among them. A node counts
// as its own ancestor, so the result may be a or b itself.
const aiNode* common_ancestor(const aiNode* a, const aiNode* b) {
    std::unordered_set<const aiNode*> above_a;
    for (const aiNode* n = a; n; n = n->mParent) above_a.insert(n);
    for (const aiNode* n = b; n; n = n->mParent) {
        if (above_a.count(n)) return n;
    }
    return nullptr;
}

// Bones are the nodes that skins name. A file without skins (clips alone) has as bones the
// animated nodes that form chains. Then the nodes without meshes below a bone are bones too
// (end bones), and so are the nodes between a bone and the node holding them all.
BoneSet find_bones(const ReaderContext& ctx) {
    BoneSet set;
    const aiScene* s = ctx.scene;
    const auto node_named = [&](const aiString& name) -> const aiNode* {
        const auto it = ctx.by_name.find(name.C_Str());
        return it == ctx.by_name.end() ? nullptr : it->second;
    };
    for (unsigned m = 0; m < s->mNumMeshes; ++m) {
        for (unsigned b = 0; b < s->mMeshes[m]->mNumBones; ++b) {
            // A skin's bone name that matches no node is skipped.
            if (const aiNode* n = node_named(s->mMeshes[m]->mBones[b]->mName)) set.bones.insert(n);
        }
    }
    if (set.bones.empty()) {
        std::unordered_set<const aiNode*> animated;
        for (unsigned a = 0; a < s->mNumAnimations; ++a) {
            for (unsigned c = 0; c < s->mAnimations[a]->mNumChannels; ++c) {
                const aiNode* n = node_named(s->mAnimations[a]->mChannels[c]->mNodeName);
                // Nodes showing a mesh are left out, as is the root, so animated objects are not
                // taken for bones here.
                if (n && n != s->mRootNode && n->mNumMeshes == 0) animated.insert(n);
            }
        }
        for (const aiNode* n : animated) {
            // Only a parent and child that are both animated form a chain. Hips and Spine, both
            // animated, become bones; a door animated alone does not.
            if (animated.count(n->mParent)) {
                set.bones.insert(n);
                set.bones.insert(n->mParent);
            }
        }
    }
    // The search for the common top below needs at least one bone to start from.
    if (set.bones.empty()) return set;
    std::vector<const aiNode*> pending(set.bones.begin(), set.bones.end());
    while (!pending.empty()) {
        const aiNode* n = pending.back();
        pending.pop_back();
        for (unsigned i = 0; i < n->mNumChildren; ++i) {
            const aiNode* child = n->mChildren[i];
            // The insert's result ensures that a node is queued once. A node with a mesh stops the
            // descent, so an object held in a hand stays a node, with whatever hangs from it.
            if (child->mNumMeshes == 0 && set.bones.insert(child).second) pending.push_back(child);
        }
    }
    // Folding the common ancestor over the set gives the lowest node above or equal to every bone,
    // whichever bone comes first.
    const aiNode* top = *set.bones.begin();
    for (const aiNode* n : set.bones) top = common_ancestor(top, n);
    // When the top is itself a bone, the skeleton stands in its parent: for Armature > Hips >
    // Spine the top is Hips and the armature is Armature. If the file's root is a bone, this is
    // null.
    set.armature = set.bones.count(top) ? top->mParent : top;
    // Iterates over a copy, since inserting into the set while looping over it could invalidate
    // the iterators.
    const std::vector<const aiNode*> marked(set.bones.begin(), set.bones.end());
    for (const aiNode* n : marked) {
        // After this every ancestor of a bone up to the armature is a bone, so the walk never
        // finds a gap in a chain. With X > A > bone1 and X > bone2, X is the armature and A
        // becomes a bone.
        for (const aiNode* p = n->mParent; p && p != set.armature; p = p->mParent) set.bones.insert(p);
    }
    return set;
}

// Names are made unique among siblings (and among bones) by a number, as "Wheel2".
std::string unique_name(std::set<std::string>& taken, const std::string& name) {
    std::string candidate = name;
    // The new candidate is tried against the taken names too: "Wheel", "Wheel", "Wheel2" give
    // "Wheel", "Wheel2", "Wheel22".
    for (int n = 2; !taken.insert(candidate).second; ++n) candidate = name + std::to_string(n);
    return candidate;
}

// Walks the file's tree depth first and sends each node either to the skeleton or to the node
// list. A parent is stored before its children are visited, which keeps the parents-first order
// ModelData promises.
struct HierarchyWalk {
    ReaderContext& ctx;
    const BoneSet& bones;
    std::set<std::string> bone_names;
    std::map<std::pair<int, int>, std::set<std::string>> sibling_names;  // (node parent, bone parent)
    // Meshes are read once every bone is known (a skin may come before its skeleton).
    std::vector<std::pair<const aiNode*, int>> with_meshes;

    // At most one of `parent_node` and `parent_bone` is set; both are -1 directly under the
    // model's root. `pre` is a transform from above that no stored node carries, and is the
    // identity everywhere except under a made-up root.
    void visit(const aiNode* node, int parent_node, int parent_bone, const glm::mat4& pre) {
        const glm::mat4 local = pre * to_glm(node->mTransformation);
        if (bones.bones.count(node)) {
            add_bone(node, parent_bone, local);
            return;
        }
        const int index = add_node(node, parent_node, parent_bone, local);
        // Every node is noted, with or without meshes; read_hierarchy passes over the empty ones.
        with_meshes.emplace_back(node, index);
        // Bones below a plain node start with no parent bone: chains have no gaps, so such a bone
        // is a root bone.
        for (unsigned i = 0; i < node->mNumChildren; ++i) visit(node->mChildren[i], index, -1, glm::mat4(1.0f));
    }

    // The root assimp makes up (FBX files, glTF scenes of several nodes) is the model's root:
    // its children hang from the model with its transform applied, and its meshes, if any,
    // get a node of their own. A root the file names itself stays a node.
    void visit_root(const aiNode* root) {
        const glm::mat4 root_transform = to_glm(root->mTransformation);
        if (bones.bones.count(root)) {
            add_bone(root, -1, root_transform);
            return;
        }
        const std::string_view name = root->mName.C_Str();
        if (name != "RootNode" && name != "ROOT") {
            visit(root, -1, -1, glm::mat4(1.0f));
            return;
        }
        if (root->mNumMeshes > 0) {
            // This extra node holds only the root's meshes. The root's children do not hang from
            // it, which is why they still get root_transform below.
            with_meshes.emplace_back(root, add_node(root, -1, -1, root_transform));
        }
        for (unsigned i = 0; i < root->mNumChildren; ++i) visit(root->mChildren[i], -1, -1, root_transform);
    }

    void add_bone(const aiNode* node, int parent_bone, const glm::mat4& local) {
        ModelSkeleton& sk = ctx.out->skeleton;
        const int index = static_cast<int>(sk.bones.size());
        ModelBone bone;
        bone.name = unique_name(bone_names, node_safe_name(node->mName.C_Str(), "Bone"));
        bone.parent = parent_bone;
        bone.rest = ModelTransform::from_mat4(local);
        sk.bones.push_back(std::move(bone));
        // Recorded before the children are visited; `index` was the list's size before the push,
        // so it is this bone's place.
        ctx.bone_of[node] = index;
        for (unsigned i = 0; i < node->mNumChildren; ++i) visit(node->mChildren[i], -1, index, glm::mat4(1.0f));
    }

    int add_node(const aiNode* node, int parent_node, int parent_bone, const glm::mat4& local) {
        ModelData& out = *ctx.out;
        const int index = static_cast<int>(out.nodes.size());
        ModelNode n;
        // Keyed by both parents, so node 3's children and bone 3's children do not compete for
        // names.
        n.name = unique_name(sibling_names[{parent_node, parent_bone}], node_safe_name(node->mName.C_Str(), "Node"));
        n.parent = parent_bone >= 0 ? -1 : parent_node;
        n.bone_parent = parent_bone;
        n.transform = ModelTransform::from_mat4(local);
        // The path names only the bone it hangs from, not the chain above: a "Sword" on the bone
        // "Hand_R" is "Skeleton3D/Hand_R/Sword", however deep the hand is.
        if (parent_bone >= 0) {
            ctx.path_of[node] = std::string(SKELETON_NODE_NAME) + "/" +
                                out.skeleton.bones[static_cast<size_t>(parent_bone)].name + "/" + n.name;
        } else if (parent_node >= 0) {
            // The model node's parent is the file node's own parent.
            ctx.path_of[node] = ctx.path_of[node->mParent] + "/" + n.name;
        } else {
            ctx.path_of[node] = n.name;
        }
        out.nodes.push_back(std::move(n));
        ctx.node_of[node] = index;
        return index;
    }
};

}  // namespace

// The order matters: find_bones looks nodes up in the index, and the walk needs the finished bone
// set to tell bones from nodes.
void read_hierarchy(ReaderContext& ctx) {
    const aiNode* root = ctx.scene->mRootNode;
    index_nodes(ctx, root, glm::mat4(1.0f));
    const BoneSet bones = find_bones(ctx);
    if (bones.armature) {
        ctx.skeleton_global = ctx.global_of[bones.armature];
        ctx.out->skeleton.transform = ModelTransform::from_mat4(ctx.skeleton_global);
    }
    HierarchyWalk walk{ctx, bones, {}, {}, {}};
    walk.visit_root(root);
    if (bones.armature) {
        // The armature has no model node when it is a made-up root without meshes.
        if (const auto armature = ctx.node_of.find(bones.armature); armature != ctx.node_of.end()) {
            ctx.out->nodes[static_cast<size_t>(armature->second)].to_skeleton = true;
        }
    }
    for (const auto& [source, node] : walk.with_meshes) {
        if (source->mNumMeshes > 0) read_node_meshes(ctx, source, node);
    }
}

}  // namespace detail

// Different names can come out equal ("a:b" and "a.b" both give "a_b"), so the hierarchy walk
// makes names unique after this step, not before.
std::string node_safe_name(std::string_view name, std::string_view fallback) {
    std::string out(name.empty() ? fallback : name);
    for (char& c : out) {
        if (c == ':' || c == '/' || c == '.' || c == '@' || c == '%' || c == '"') c = '_';
    }
    return out;
}

bool ModelReader::is_model_file(std::string_view path) {
    std::string ext = fs::path(std::string(path)).extension().string();
    // Going through unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold for accented letters.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".fbx" || ext == ".glb" || ext == ".gltf";
}

ModelReadResult ModelReader::read(std::string_view relative) {
    return read_in(os::Folders::data_dir(), relative);
}

// The path, the extension and the file's presence are checked in that order before assimp is
// involved, so a missing "notes.txt" is reported as an unknown format, not as missing.
ModelReadResult ModelReader::read_in(const fs::path& folder, std::string_view relative) {
    ModelReadResult result;
    const std::optional<fs::path> path = file_inside(folder, relative);
    if (!path) {
        result.error = "chemin refusé hors du dossier des données : " + std::string(relative);
        return result;
    }
    if (!is_model_file(relative)) {
        result.error = "format de modèle inconnu : " + std::string(relative);
        return result;
    }
    std::error_code ec;
    // A folder named "car.glb" also ends here, reported as not found.
    if (!fs::is_regular_file(*path, ec)) {
        result.error = "fichier introuvable : " + std::string(relative);
        return result;
    }
    try {
        Assimp::Importer importer;
        importer.SetIOHandler(new ConfinedIoSystem(folder));  // the importer owns it
        // With pivots preserved, assimp splits an FBX node into a chain of helper nodes, which
        // would enter the hierarchy and the animation channels.
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
        // Works with aiProcess_SortByPType below: points and lines are split off and dropped,
        // leaving triangles.
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        // Matches the four joints per vertex that ModelSurface stores.
        importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);
        constexpr unsigned FLAGS = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights |
                                   aiProcess_SortByPType | aiProcess_FlipUVs | aiProcess_GenSmoothNormals |
                                   aiProcess_ValidateDataStructure;
        // The scene belongs to `importer` and is freed with it at the end of this block, so
        // ModelData must not keep pointers into it.
        const aiScene* scene = importer.ReadFile(path->string(), FLAGS);
        if (!scene || !scene->mRootNode) {
            result.error = "modèle illisible : " + std::string(relative) + " (" + importer.GetErrorString() + ")";
            return result;
        }
        auto model = std::make_shared<ModelData>();
        // "cars/taxi.v2.glb" has the stem "taxi.v2" and gives the name "taxi_v2".
        model->name = node_safe_name(fs::path(std::string(relative)).stem().string(), "Model");
        detail::ReaderContext ctx;
        ctx.scene = scene;
        ctx.folder = folder;
        ctx.model_dir = path->parent_path();
        ctx.out = model.get();
        detail::read_materials(ctx);
        detail::read_hierarchy(ctx);
        detail::read_clips(ctx);
        result.model = std::move(model);
    } catch (const std::exception& e) {
        result.model.reset();
        result.error = "modèle illisible : " + std::string(relative) + " (" + e.what() + ")";
    }
    return result;
}

}  // namespace engine::assets
