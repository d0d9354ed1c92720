/*
 * Builds assimp scenes in memory, exports them as binary glTF, reads each model file back and
 * tests it before reporting success. The entry point at the end drives everything: silhouettes
 * first, then the clip library with its metadata, materials, accessories, dog and terrace,
 * stopping at the first failure and leaving earlier files in place. The body, the clips and their
 * metadata share one rig, so bone names and rest heights agree. Scene builders allocate with new
 * and hand the results to an aiScene, whose destructor frees them. Names serve as the contract
 * between builders and checks: nodes, meshes, bones and clips are found again by string.
 */
#include "tools/citygen/pedestrian_models.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <assimp/scene.h>

#include "engine/assets/model_reader.h"
#include "engine/core/log.h"
#include "engine/io/json_file.h"
#include "tools/citygen/humanoid_clips.h"
#include "tools/citygen/humanoid_export.h"
#include "tools/citygen/humanoid_mesh.h"
#include "tools/citygen/humanoid_rig.h"
#include "tools/citygen/model_mesh.h"
#include "tools/citygen/pedestrian_props.h"

namespace citygen {

namespace {

constexpr const char* LOG = "CityGen";
constexpr float PI = 3.14159265358979f;

struct LibraryClip {
    const char* name;   // in the library
    const char* pose;   // the humanoid pose it is made from
    double length;      // s
    int key_rate;       // keys per second
};

// One row feeds three places: the animation built by clip_library, the metadata key of the same
// name, and the name expected on reading back. A clip added here reaches all three, provided
// humanoid_pose knows its pose.
constexpr std::array<LibraryClip, 4> CLIPS = {{
    {"idle_m", "idle", 2.0, 30},
    {"walking_m", "walk", 1.0, 60},
    {"fleeing_m", "run", 0.7, 60},
    {"dead_m", "dead", 1.0, 30},
}};

// The caller must place the result in a scene's material array, which then owns it. AddProperty
// copies the bytes it is given, so the local name and the colour parameter may go out of scope.
aiMaterial* named_material(const std::string& name, aiColor4D colour) {
    auto* m = new aiMaterial();
    const aiString n(name);
    m->AddProperty(&n, AI_MATKEY_NAME);
    m->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
    return m;
}

template <class T>
T** array_of(const std::vector<T*>& items) {
    // aiScene's destructor deletes each item and then the array with delete[], so the array must
    // come from new[]. The vector was only a temporary list; its pointers change owner here and
    // must not be deleted elsewhere.
    T** out = new T*[items.size()];
    for (size_t i = 0; i < items.size(); ++i) out[i] = items[i];
    return out;
}

// Positions in the vector become the indices that nodes use to refer to meshes, so the order must
// match the numbers given to mesh_node. The old array pointer is overwritten without being freed:
// call this once per scene.
void set_meshes(aiScene& scene, const std::vector<aiMesh*>& meshes) {
    scene.mNumMeshes = static_cast<unsigned>(meshes.size());
    scene.mMeshes = array_of(meshes);
}

void set_animations(aiScene& scene, const std::vector<aiAnimation*>& clips) {
    scene.mNumAnimations = static_cast<unsigned>(clips.size());
    scene.mAnimations = array_of(clips);
}

// `mesh` is an index into the scene's mesh array and may be given before that array exists.
// Callers also list the returned node in a set_children call on its parent.
aiNode* mesh_node(const std::string& name, aiNode* parent, unsigned mesh) {
    aiNode* n = new_node(name, parent, glm::vec3(0.0f));
    n->mNumMeshes = 1;
    n->mMeshes = new unsigned[1]{mesh};
    return n;
}

// Undoes the sRGB curve, since glTF defines vertex colours as linear. For 0xe0b49a the red byte is
// 0xe0 = 224, or 0.878 of full scale, which becomes about 0.745.
glm::vec4 linear(unsigned rgb) {
    const auto channel = [](unsigned v) {
        // The mask lets callers pass a shifted value with higher bytes still present.
        const float c = static_cast<float>(v & 0xffU) / 255.0f;
        // The curve is straight near black: byte 10 (0.0392) is divided by 12.92, while byte 11
        // (0.0431) already takes the power branch.
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return {channel(rgb >> 16), channel(rgb >> 8), channel(rgb), 1.0f};
}

// One row of the table below, filled by position, so the order of the fields matters. Rows are
// matched by name, not by place. The table's size follows PEDESTRIAN_SILHOUETTES: an extra row
// fails to compile, but a missing one leaves an empty entry and the silhouette falls back to the
// default Outfit.
struct Dress {
    std::string_view silhouette;
    // Selects shoulder and hip widths and long hair in outfit_of; the other fields are carried
    // over, the colours after conversion to linear.
    bool woman;
    float coat;            // m below the hips joint
    float girth, puffy;
    bool skirt;
    unsigned skin, hair, top, bottom, shoes;  // sRGB
};

// Each silhouette's build and clothes, as its name says; the colours are those worn where a
// look leaves a part untinted.
constexpr std::array<Dress, PEDESTRIAN_SILHOUETTES.size()> DRESSES = {{
    {"etudiante", true, 0.0f, 0.95f, 1.0f, false, 0xe0b49a, 0x4a2c1a, 0x8a3a4a, 0x3a4a6a, 0xe8e8e8},
    {"cadre", false, 0.0f, 1.0f, 1.0f, false, 0xd9a78a, 0x2a2420, 0x2c3340, 0x2c3340, 0x1a1410},
    {"retraitee", true, 0.42f, 1.05f, 1.0f, false, 0xe6bca6, 0xb8b4b0, 0x6a5a6e, 0x4a4a50, 0x3a2a22},
    {"retraite", false, 0.3f, 1.05f, 1.0f, false, 0xd7a386, 0xc8c6c2, 0x5a5a48, 0x5e5a52, 0x2a1e16},
    {"lyceen", false, 0.0f, 0.92f, 1.05f, false, 0xc08a66, 0x1e1612, 0x3a6a3a, 0x33405a, 0xf0f0f0},
    {"mere", true, 0.0f, 1.0f, 1.0f, false, 0xe3b096, 0x6a3a1e, 0xa04a3a, 0x2e3a52, 0x5a3a28},
    {"enfant", false, 0.0f, 1.08f, 1.05f, false, 0xe8be9e, 0x8a5a2a, 0xd8a020, 0x3a5a8a, 0xc02a2a},
    {"parka", false, 0.32f, 1.05f, 1.12f, false, 0xc89878, 0x2a1e16, 0x4a5a3a, 0x2e3440, 0x3a2e24},
    {"pere", false, 0.0f, 1.08f, 1.0f, false, 0x8a5a3e, 0x141010, 0x5a6a7a, 0x3a3a42, 0x2a2420},
    {"retraitee_bordeaux", true, 0.4f, 1.05f, 1.0f, true, 0xe8c2ac, 0xd0ccc8, 0x6e1e2e, 0x3a3038, 0x2a1a1a},
    {"jeune_femme", true, 0.0f, 0.92f, 1.0f, true, 0x6a4230, 0x1a1210, 0xe0d0b0, 0x2a2a30, 0x1a1a1a},
    {"etudiant", false, 0.0f, 0.97f, 1.0f, false, 0xd0a080, 0x5a3a20, 0x7a7c80, 0x3a4a6a, 0x2a2a2e},
    {"trench", true, 0.5f, 1.0f, 1.0f, false, 0xe2b69c, 0x8a6a3a, 0xc2a878, 0x2a2a30, 0x2a1e18},
    {"manteau_camel", false, 0.55f, 1.02f, 1.02f, false, 0xd2a282, 0x3a2a1e, 0xb8864a, 0x2e2e36, 0x1e1610},
    {"homme_grand", false, 0.0f, 1.06f, 1.0f, false, 0xb88262, 0x201814, 0x2a3a5a, 0x4a4a4a, 0x222222},
    {"femme_forte", true, 0.0f, 1.24f, 1.0f, false, 0xd8a488, 0x3a2418, 0x5a7a8a, 0x2a2e3a, 0x3a2a2a},
    {"lyceenne", true, 0.0f, 0.9f, 1.0f, true, 0xf0c8b0, 0xa06a30, 0x2a2a30, 0x4a3a5a, 0xe8e8e8},
    {"doudoune", false, 0.12f, 1.0f, 1.3f, false, 0xcc9a7a, 0x1a1410, 0x1a2a4a, 0x2a2a2e, 0x3a3a3a},
}};

// Turns a table row into the outfit the body mesh is built from. An unknown name yields a default
// Outfit without any warning. The scan does not stop at a match, so with duplicate names the last
// row would win.
Outfit outfit_of(std::string_view silhouette) {
    Outfit o;
    for (const Dress& d : DRESSES) {
        if (d.silhouette != silhouette) continue;
        o.shoulders = d.woman ? 0.9f : 1.02f;
        o.hips = d.woman ? 1.08f : 1.0f;
        o.girth = d.girth;
        o.puffy = d.puffy;
        o.coat = d.coat;
        o.skirt = d.skirt;
        o.long_hair = d.woman;
        // Only the child gets an enlarged head; its overall size is set separately, through
        // CHILD_SCALE in the Figure.
        o.head = silhouette == "enfant" ? 1.18f : 1.0f;
        o.colours = {linear(d.skin), linear(d.hair), linear(d.top), linear(d.bottom), linear(d.shoes)};
    }
    return o;
}

// The body part of each vertex in its first texture coordinate (u; v stays 0), which the
// game's body shader reads to put the look's colour of that part.
void add_part_channel(aiMesh& m, const HumanoidMesh& body) {
    // Two components mark the channel as plain UVs, although assimp stores three floats per entry.
    m.mNumUVComponents[0] = 2;
    m.mTextureCoords[0] = new aiVector3D[m.mNumVertices];
    // The part number is stored unscaled, so part 3 gives u = 3.0. This needs `body.part` to run
    // parallel to the mesh's vertices: `m` must have been made from the same body, with vertex
    // order and count kept.
    for (unsigned v = 0; v < m.mNumVertices; ++v) m.mTextureCoords[0][v] = {static_cast<float>(body.part[v]), 0.0f, 0.0f};
}

// A pedestrian scene: "Model" holding the skeleton and the three levels of the body, each
// level one surface drawn with the body material, its vertices carrying the outfit's colours
// and naming their part: one draw call a level, whatever look dresses it.
std::unique_ptr<aiScene> pedestrian_scene(const HumanoidRig& rig, const Figure& figure, const Outfit& outfit = {}) {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("RootNode");
    aiNode* model = new_node("Model", scene->mRootNode, glm::vec3(0.0f));
    aiNode* armature = new_node("Armature", model, glm::vec3(0.0f));
    add_skeleton(rig, armature, figure);
    // An assimp node holds its children in a raw array with a count, so they are gathered here and
    // set in one go after the loop.
    std::vector<aiNode*> children = {armature};
    std::vector<aiMesh*> meshes;
    for (int detail = 0; detail < 3; ++detail) {
        const std::string name = "LOD" + std::to_string(detail);
        // Kept in a variable because the skinned mesh and the part channel must both come from the
        // same vertices.
        const HumanoidMesh whole = humanoid_mesh(rig, detail, outfit);
        aiMesh* mesh = skinned_mesh(rig, whole, name, figure, 0, true);
        add_part_channel(*mesh, whole);
        // The index is read before the push, so LOD0 refers to mesh 0, LOD1 to mesh 1 and LOD2 to
        // mesh 2. Swapping the two pushes' order would shift every level by one.
        children.push_back(mesh_node(name, model, static_cast<unsigned>(meshes.size())));
        meshes.push_back(mesh);
    }
    set_children(model, children);
    set_children(scene->mRootNode, {model});
    scene->mNumMaterials = 1;
    // White, because glTF multiplies the base colour by the vertex colour; another tint would
    // stain the outfit.
    scene->mMaterials = new aiMaterial*[1]{named_material(PEDESTRIAN_BODY_MATERIAL, {1.0f, 1.0f, 1.0f, 1.0f})};
    set_meshes(*scene, meshes);
    return scene;
}

// The clip library: the skeleton and the four clips, facing +z. A glTF file needs a mesh for
// its skin, so the coarse body comes along.
std::unique_ptr<aiScene> clip_library(const HumanoidRig& rig) {
    // The same adult figure goes to the skeleton and to the clips, so the keys fit the bones they
    // move.
    const Figure figure{true, 1.0f};
    std::unique_ptr<aiScene> scene = pedestrian_scene(rig, figure);
    std::vector<aiAnimation*> clips;
    for (const LibraryClip& c : CLIPS) {
        const std::string pose = c.pose;
        // The lambda gives the pose at time t in seconds, and pose_animation turns it into keys at
        // the row's rate over the row's length.
        clips.push_back(pose_animation(rig, c.name, c.length, c.key_rate, [&](double t) { return humanoid_pose(rig, pose, t); },
                                       figure));
    }
    set_animations(*scene, clips);
    return scene;
}

// One quad carrying a material, for a material the game looks up by path.
std::unique_ptr<aiScene> material_scene(const std::string& name, aiColor4D colour) {
    SceneBuild b({{name, colour}});
    MeshBuild quad;
    // The corners run counter-clockwise seen from above: the first edge is +z, the second +x, and
    // their cross product is +y, the direction passed last.
    quad.quad({-0.5f, 0.0f, -0.5f}, {-0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, -0.5f}, {0.0f, 1.0f, 0.0f});
    b.node(name, glm::vec3(0.0f), {b.mesh(quad, name, 0)});
    return b.finish();
}

// Every accessory stands at the origin under its own node and shares material 0. accessory_mesh
// returns an empty mesh for a name it does not know, so a new entry in PEDESTRIAN_ACCESSORIES
// needs a branch there as well.
std::unique_ptr<aiScene> accessories_scene() {
    SceneBuild b({{"pnj_accessoires_material", {1.0f, 1.0f, 1.0f, 1.0f}}});
    for (const std::string_view name : PEDESTRIAN_ACCESSORIES) {
        b.node(std::string(name), glm::vec3(0.0f), {b.mesh(accessory_mesh(name), std::string(name), 0)});
    }
    return b.finish();
}

// The dog: a small rig of its own, "root" at the hips, a spine, the "head", four legs and the
// tail, every box bound to one bone, facing +z.
struct DogBone {
    const char* name;
    // Index into DOG_BONES, or -1 for the root. A parent must come before its children, because
    // dog_scene looks up the parent's node while creating the child's.
    int parent;
    // Metres from the parent's joint.
    glm::vec3 offset;
};
// The order is fixed by use: the boxes and the clips below address bones by number, 2 the head, 3
// to 6 the legs, 7 the tail.
constexpr std::array<DogBone, 8> DOG_BONES = {{
    {"root", -1, {0.0f, 0.42f, -0.2f}},
    {"spine", 0, {0.0f, 0.0f, 0.4f}},
    {"head", 1, {0.0f, 0.12f, 0.08f}},
    {"leg_fl", 1, {0.09f, -0.04f, 0.0f}},
    {"leg_fr", 1, {-0.09f, -0.04f, 0.0f}},
    {"leg_bl", 0, {0.09f, -0.04f, 0.0f}},
    {"leg_br", 0, {-0.09f, -0.04f, 0.0f}},
    {"tail", 0, {0.0f, 0.04f, -0.04f}},
}};

// Rest position in model space, summed up the parent chain until -1. Plain addition works because
// the rest pose has no rotations. For the head: (0, 0.12, 0.08) + (0, 0, 0.4) + (0, 0.42, -0.2) =
// (0, 0.54, 0.28).
glm::vec3 dog_rest(int bone) {
    glm::vec3 p(0.0f);
    for (int b = bone; b >= 0; b = DOG_BONES[static_cast<size_t>(b)].parent) p += DOG_BONES[static_cast<size_t>(b)].offset;
    return p;
}

std::unique_ptr<aiScene> dog_scene() {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("RootNode");
    aiNode* armature = new_node("Armature", scene->mRootNode, glm::vec3(0.0f));
    std::vector<aiNode*> nodes;
    // Child lists by bone index, filled as the nodes are made and attached once complete; the
    // leaves keep an empty list.
    std::vector<std::vector<aiNode*>> children(DOG_BONES.size());
    for (const DogBone& b : DOG_BONES) {
        aiNode* parent = b.parent >= 0 ? nodes[static_cast<size_t>(b.parent)] : armature;
        nodes.push_back(new_node(b.name, parent, b.offset));
        if (b.parent >= 0) children[static_cast<size_t>(b.parent)].push_back(nodes.back());
    }
    for (size_t b = 0; b < nodes.size(); ++b) set_children(nodes[b], children[b]);
    set_children(armature, {nodes[0]});
    aiNode* body = mesh_node("Body", scene->mRootNode, 0);
    set_children(scene->mRootNode, {armature, body});

    // Rounded blocks in the rest pose (flat enough underfoot to stand on), each following one
    // bone.
    HumanoidMesh m;
    // Appends one closed superellipsoid to `m`, filling the span from `lo` to `hi`. The span needs
    // some thickness on all three axes, since the normals divide by the half sizes.
    const auto box = [&](int bone, glm::vec3 lo, glm::vec3 hi) {
        constexpr int STACKS = 6, SLICES = 8;
        constexpr float SQUARE = 0.45f;  // 1 an ellipsoid, toward 0 a box
        // Raises the magnitude and puts the sign back, because pow of a negative number with a
        // fractional exponent is NaN. With exponent 0.45, a cosine of 0.707 at 45 degrees becomes
        // about 0.856, which pushes the corners outward.
        const auto power = [](float v, float e) { return std::copysign(std::pow(std::abs(v), e), v); };
        const glm::vec3 c = (lo + hi) * 0.5f, r = (hi - lo) * 0.5f;
        const auto base = static_cast<unsigned>(m.positions.size());
        for (int i = 0; i <= STACKS; ++i) {
            const float lat = -PI / 2.0f + PI * static_cast<float>(i) / STACKS;
            for (int k = 0; k <= SLICES; ++k) {
                // The extra column k = 8 wraps to longitude 0, so the last column lands exactly on
                // the first and the seam closes. A box has 7 rows of 9, or 63 vertices.
                const float lon = 2.0f * PI * static_cast<float>(k % SLICES) / SLICES;
                const float cl = std::cos(lat), sl = std::sin(lat), co = std::cos(lon), so = std::sin(lon);
                m.positions.push_back(c + r * glm::vec3(power(cl, SQUARE) * power(co, SQUARE), power(sl, SQUARE),
                                                        power(cl, SQUARE) * power(so, SQUARE)));
                // The gradient of the surface: the exponents are 2 - SQUARE and each axis is
                // divided by its half size. Reusing the position's direction would shade a long
                // thin box wrongly.
                const glm::vec3 n(power(cl, 2.0f - SQUARE) * power(co, 2.0f - SQUARE) / r.x, power(sl, 2.0f - SQUARE) / r.y,
                                  power(cl, 2.0f - SQUARE) * power(so, 2.0f - SQUARE) / r.z);
                // Normalising a vanishing vector would give NaN, so such a vertex points straight
                // up or down instead.
                m.normals.push_back(glm::length(n) > 1e-6f ? glm::normalize(n) : glm::vec3(0.0f, sl > 0.0f ? 1.0f : -1.0f, 0.0f));
                m.colors.push_back({0.48f, 0.31f, 0.19f, 1.0f});
                m.bone.push_back(bone);
            }
        }
        // `base` is the vertex count before this box, so several boxes can share one mesh. In the
        // third box base is 126, and at(1, 2) is 126 + 9 + 2 = 137.
        const auto at = [&](int i, int k) { return base + static_cast<unsigned>(i * (SLICES + 1) + k); };
        for (int i = 0; i < STACKS; ++i) {
            for (int k = 0; k < SLICES; ++k) {
                // Both triangles wind counter-clockwise seen from outside: near +x, up then toward
                // +z gives a normal along +x.
                m.indices.insert(m.indices.end(), {at(i, k), at(i + 1, k), at(i, k + 1), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1)});
            }
        }
    };
    const glm::vec3 hips = dog_rest(0), chest = dog_rest(1), head = dog_rest(2);
    // The hips block ends at z = -0.2 + 0.22 = 0.02, just where the chest block starts (0.2 -
    // 0.18), so the trunk meets between its two bones.
    box(0, hips + glm::vec3(-0.1f, -0.08f, -0.02f), hips + glm::vec3(0.1f, 0.08f, 0.22f));
    box(1, chest + glm::vec3(-0.11f, -0.09f, -0.18f), chest + glm::vec3(0.11f, 0.09f, 0.05f));
    box(2, head + glm::vec3(-0.07f, -0.05f, -0.02f), head + glm::vec3(0.07f, 0.08f, 0.17f));
    box(2, head + glm::vec3(-0.04f, -0.05f, 0.12f), head + glm::vec3(0.04f, 0.03f, 0.26f));  // the muzzle
    // `x` is only a sign. The two spans are written out per side, since mirroring one by
    // multiplication would swap its low and high corners.
    for (const float x : {-1.0f, 1.0f}) {
        // The ears, hanging.
        box(2, head + glm::vec3(x > 0.0f ? 0.055f : -0.085f, -0.03f, 0.0f), head + glm::vec3(x > 0.0f ? 0.085f : -0.055f, 0.09f, 0.07f));
    }
    for (int leg = 3; leg <= 6; ++leg) {
        const glm::vec3 at = dog_rest(leg);
        // The low corner subtracts the joint's own height, so every leg reaches y = 0 whatever its
        // offsets; here the joints are at 0.38.
        box(leg, at + glm::vec3(-0.025f, -at.y, -0.025f), at + glm::vec3(0.025f, 0.0f, 0.025f));
    }
    const glm::vec3 tail = dog_rest(7);
    box(7, tail + glm::vec3(-0.015f, 0.0f, -0.25f), tail + glm::vec3(0.015f, 0.03f, 0.0f));
    aiMesh* mesh = triangle_mesh("Body", m.positions, m.normals, m.indices);
    // Both lists follow DOG_BONES, so the bone numbers stored per vertex index them directly.
    std::vector<std::string> names;
    std::vector<glm::vec3> rest;
    for (size_t b = 0; b < DOG_BONES.size(); ++b) {
        names.emplace_back(DOG_BONES[b].name);
        rest.push_back(dog_rest(static_cast<int>(b)));
    }
    bind_vertices(mesh, m.bone, names, rest);
    set_meshes(*scene, {mesh});
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1]{named_material("pnj_chien", {0.48f, 0.31f, 0.19f, 1.0f})};

    // "walk": the legs swing in pairs across, the head nods; "idle": the head and tail move.
    const auto clip = [&](const char* name, double length, const std::function<float(int, double)>& pitch) {
        auto* a = new aiAnimation();
        a->mName = name;
        // One tick per second makes the key times below plain seconds.
        a->mTicksPerSecond = 1.0;
        a->mDuration = length;
        // Intervals, not keys: there are 25 keys, the last at the full length. Walk has one every
        // 0.6 / 24 = 0.025 s.
        constexpr int KEYS = 24;
        a->mNumChannels = static_cast<unsigned>(DOG_BONES.size());
        a->mChannels = new aiNodeAnim*[DOG_BONES.size()];
        for (size_t b = 0; b < DOG_BONES.size(); ++b) {
            auto* ch = new aiNodeAnim();
            ch->mNodeName = DOG_BONES[b].name;
            ch->mNumPositionKeys = 1;
            // An animated channel replaces the node's whole local transform, so the rest offset is
            // repeated here; without it the bone would fall onto its parent's joint.
            ch->mPositionKeys = new aiVectorKey[1]{aiVectorKey(0.0, aiVector3D(DOG_BONES[b].offset.x, DOG_BONES[b].offset.y, DOG_BONES[b].offset.z))};
            ch->mNumScalingKeys = 1;
            ch->mScalingKeys = new aiVectorKey[1]{aiVectorKey(0.0, aiVector3D(1, 1, 1))};
            ch->mNumRotationKeys = KEYS + 1;
            ch->mRotationKeys = new aiQuatKey[KEYS + 1];
            for (int k = 0; k <= KEYS; ++k) {
                const double t = length * k / KEYS;
                // `pitch` receives the bone and the fraction of the clip from 0 to 1, and returns
                // radians about x. A quaternion takes half the angle: a pitch of 0.5 gives w = cos
                // 0.25 = 0.969 and x = sin 0.25 = 0.247.
                const float half = pitch(static_cast<int>(b), t / length) * 0.5f;
                ch->mRotationKeys[k] = aiQuatKey(t, aiQuaternion(std::cos(half), std::sin(half), 0.0f, 0.0f));
            }
            a->mChannels[b] = ch;
        }
        return a;
    };
    set_animations(*scene, {clip("walk", 0.6,
                                 [](int bone, double u) {
                                     // Whole sine periods give the same pose at u = 0 and u = 1,
                                     // so the clip loops without a jump. Front left moves with
                                     // back right, and the other two legs move opposite.
                                     const float s = std::sin(2.0f * PI * static_cast<float>(u));
                                     if (bone == 3 || bone == 6) return 0.5f * s;
                                     if (bone == 4 || bone == 5) return -0.5f * s;
                                     // Twice the legs' frequency, so one nod for each half of the
                                     // stride.
                                     if (bone == 2) return 0.08f * std::sin(4.0f * PI * static_cast<float>(u));
                                     return 0.0f;
                                 }),
                            clip("idle", 2.0, [](int bone, double u) {
                                const float s = std::sin(2.0f * PI * static_cast<float>(u));
                                if (bone == 2) return 0.12f * s;
                                // The tail points to -z, so a positive pitch raises it; it moves
                                // between 0.1 and 0.5 rad and never drops below level.
                                if (bone == 7) return 0.3f + 0.2f * s;
                                return 0.0f;
                            })});
    return scene;
}

// A bistro table and its two chairs, one either side along z, seats 0.55 m from the centre.
std::unique_ptr<aiScene> terrace_scene() {
    SceneBuild b({{"fm_matte", {0.3f, 0.3f, 0.32f, 1.0f}}});
    // Level 0 has 14 boxes and level 1 has 8; only the chair legs differ, so the outline of tops,
    // seats and backs stays put when the level changes.
    for (int level = 0; level < 2; ++level) {
        MeshBuild m;
        m.box({-0.32f, 0.72f, -0.32f}, {0.32f, 0.75f, 0.32f});
        m.box({-0.03f, 0.0f, -0.03f}, {0.03f, 0.72f, 0.03f});
        for (const float side : {1.0f, -1.0f}) {
            const float z = 0.55f * side;
            m.box({-0.2f, 0.43f, z - 0.2f}, {0.2f, 0.46f, z + 0.2f});
            // `side` pushes the back to the edge of the seat away from the table: around z = 0.73
            // on one side and -0.73 on the other.
            m.box({-0.2f, 0.46f, z + side * 0.18f - 0.02f}, {0.2f, 0.9f, z + side * 0.18f + 0.02f});
            if (level == 0) {
                for (const float x : {-0.18f, 0.18f}) {
                    for (const float dz : {-0.18f, 0.18f}) m.box({x - 0.015f, 0.0f, z + dz - 0.015f}, {x + 0.015f, 0.43f, z + dz + 0.015f});
                }
            } else {
                // One solid block under the seat stands in for the four legs.
                m.box({-0.18f, 0.0f, z - 0.18f}, {0.18f, 0.43f, z + 0.18f});
            }
        }
        const std::string name = "terrasse_lod" + std::to_string(level);
        b.node(name, glm::vec3(0.0f), {b.mesh(m, name, 0)});
    }
    return b.finish();
}

// `problem` returns an empty string when the file is as expected, otherwise the reason, which is
// logged. A failed export returns before any reading, without a message from here. A file that
// fails its check stays on disk.
bool write_checked(const aiScene& scene, const std::filesystem::path& dir, const std::string& relative,
                   const std::function<std::string(const engine::assets::ModelData&)>& problem) {
    if (!export_glb(scene, dir, relative)) return false;
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, relative);
    // The model is dereferenced only after the read succeeded; otherwise the reader's own error
    // becomes the reason.
    const std::string why = r ? problem(*r.model) : r.error;
    if (why.empty()) return true;
    engine::log::warning(LOG, relative + " relu incorrect : " + why);
    return false;
}

// What the pedestrian body needs of a rigged file: every bone of the rig and its skinned levels.
std::string rig_problem(const engine::assets::ModelData& m, const HumanoidRig& rig, bool levels) {
    // Reports the first bone missing, using the rig's own names, so the check follows any change
    // to the rig.
    for (const RigBone& b : rig.bones()) {
        if (m.find_bone(b.name) < 0) return "os " + b.name + " absent";
    }
    if (m.skins.empty()) return "peau absente";
    // The clip library stops here: it needs bones and a skin, but its levels are not checked.
    if (!levels) return "";
    // These names must stay in step with those pedestrian_scene builds from the level number.
    for (const char* lod : {"LOD0", "LOD1", "LOD2"}) {
        bool found = false;
        for (const engine::assets::ModelMesh& mesh : m.meshes) found = found || mesh.name == lod;
        if (!found) return std::string("maillage ") + lod + " absent";
    }
    return m.find_node("Model") < 0 ? "nœud Model absent" : "";
}

std::string clips_problem(const engine::assets::ModelData& m, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        bool found = false;
        // A clip of the right name but zero length counts as absent, since it would have nothing
        // to play.
        for (const engine::assets::ModelClip& c : m.clips) found = found || (c.name == name && c.length > 0.0);
        if (!found) return "clip " + name + " absent";
    }
    return "";
}

}  // namespace

bool write_pedestrian_models(const std::filesystem::path& data_dir) {
    const HumanoidRig rig;
    for (const std::string_view silhouette : PEDESTRIAN_SILHOUETTES) {
        // The child shares the adult rig and only its Figure is smaller, so the shared clips
        // address the same bone names.
        const Figure figure{true, silhouette == "enfant" ? CHILD_SCALE : 1.0f};
        const std::string relative = std::string(PEDESTRIAN_SCENE_DIR) + "/pnj_" + std::string(silhouette) + ".glb";
        if (!write_checked(*pedestrian_scene(rig, figure, outfit_of(silhouette)), data_dir, relative,
                           [&](const engine::assets::ModelData& m) { return rig_problem(m, rig, true); })) {
            return false;
        }
    }
    std::vector<std::string> clip_names;
    engine::io::Json meta = engine::io::Json::object();
    // Taken from the unscaled rig, matching the scale of 1 used in clip_library; a silhouette's
    // own scale plays no part.
    const double hips_y = rig.rest_position(rig.find("Hips")).y;
    for (const LibraryClip& c : CLIPS) {
        clip_names.emplace_back(c.name);
        // Rounded to the millimetre: 0.98765 would be written as 0.988.
        meta[c.name] = {{"source_hips_y", std::round(hips_y * 1000.0) / 1000.0}};
    }
    const std::string assets = PEDESTRIAN_ASSET_DIR;
    const auto has_meshes = [](const engine::assets::ModelData& m) { return m.meshes.empty() ? std::string("aucun maillage") : ""; };
    // The && chain runs left to right and stops at the first false, so the metadata is written
    // only after the clip file has passed its check, and true means that every step succeeded.
    return write_checked(*clip_library(rig), data_dir, PEDESTRIAN_CLIPS,
                         [&](const engine::assets::ModelData& m) {
                             // Bones and skin come first; the clips are looked at only when that
                             // test returns an empty string.
                             const std::string bones = rig_problem(m, rig, false);
                             return bones.empty() ? clips_problem(m, clip_names) : bones;
                         }) &&
           engine::io::write_json(data_dir / PEDESTRIAN_CLIPS_META, engine::io::Json{{"clips", meta}}, LOG) &&
           write_checked(*material_scene("pnj_material", {1.0f, 1.0f, 1.0f, 1.0f}), data_dir, assets + "/pnj_material.glb", has_meshes) &&
           write_checked(*material_scene("pnj_accessoires_material", {1.0f, 1.0f, 1.0f, 1.0f}), data_dir,
                         assets + "/pnj_accessoires_material.glb", has_meshes) &&
           write_checked(*accessories_scene(), data_dir, assets + "/pnj_accessoires.glb",
                         [](const engine::assets::ModelData& m) {
                             // Checks node names only, from the same list that built the scene.
                             for (const std::string_view name : PEDESTRIAN_ACCESSORIES) {
                                 if (m.find_node(name) < 0) return "nœud " + std::string(name) + " absent";
                             }
                             return std::string();
                         }) &&
           write_checked(*dog_scene(), data_dir, assets + "/pnj_chien.glb",
                         [](const engine::assets::ModelData& m) {
                             if (m.find_bone("head") < 0) return std::string("os head absent");
                             return clips_problem(m, {"walk", "idle"});
                         }) &&
           write_checked(*terrace_scene(), data_dir, TERRACE_MODEL, [](const engine::assets::ModelData& m) {
               // Either level missing fails the file, as both are looked up by name.
               return m.find_node("terrasse_lod0") < 0 || m.find_node("terrasse_lod1") < 0 ? std::string("niveaux absents") : "";
           });
}

}  // namespace citygen
