// Meshes, materials and textures of a model file.

#include <algorithm>
#include <cstring>

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <stb_image.h>

#include "engine/assets/data_file.h"
#include "engine/assets/model_reader.h"
#include "engine/assets/reader_context.h"
#include "engine/io/file_system.h"

namespace fs = std::filesystem;

namespace engine::assets::detail {

namespace {

// Decodes through stb_image with four channels forced, so the pixels are RGBA8 whatever the source
// holds: a 2 by 3 image gives 24 bytes. Gives nothing for empty input, for data stb cannot decode,
// and for sizes above 0x7fffffff, because stb takes the length as an int.
std::optional<render::TextureData> decode_image(const void* bytes, size_t size) {
    if (size == 0 || size > 0x7fffffff) return std::nullopt;
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    render::TextureData t;
    t.width = w;
    t.height = h;
    t.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return t;
}

// With a height of 0, assimp's mWidth is a byte count, not a width, so the data goes to
// decode_image. Otherwise the texels are raw. aiTexel lies in memory as b, g, r, a, so the
// channels are copied by name to come out as RGBA; a plain memory copy would swap red and blue.
std::optional<render::TextureData> embedded_texture(const aiTexture& tex) {
    if (tex.mHeight == 0) return decode_image(tex.pcData, tex.mWidth);  // a compressed file in memory
    render::TextureData t;
    t.width = static_cast<int>(tex.mWidth);
    t.height = static_cast<int>(tex.mHeight);
    t.pixels.resize(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4);
    for (size_t i = 0; i < static_cast<size_t>(t.width) * static_cast<size_t>(t.height); ++i) {
        const aiTexel& p = tex.pcData[i];
        t.pixels[i * 4 + 0] = p.r;
        t.pixels[i * 4 + 1] = p.g;
        t.pixels[i * 4 + 2] = p.b;
        t.pixels[i * 4 + 3] = p.a;
    }
    return t;
}

// The texture a material names: embedded in the file, or a file beside the model that must
// lie inside the folder. -1 when there is none or it cannot be read.
int texture_index(ReaderContext& ctx, const aiString& name) {
    std::string key = name.C_Str();
    if (key.empty()) return -1;
    // Failures are remembered too, as -1, so materials sharing an unreadable texture try it only
    // once.
    const auto known = ctx.texture_of.find(key);
    if (known != ctx.texture_of.end()) return known->second;
    std::optional<render::TextureData> data;
    if (const aiTexture* tex = ctx.scene->GetEmbeddedTexture(key.c_str())) {
        data = embedded_texture(*tex);
    } else {
        // Only this working copy gets forward slashes. The cache entry below uses the name as the
        // material wrote it, which is also what the lookup above searches for.
        std::replace(key.begin(), key.end(), '\\', '/');
        const fs::path file = ctx.model_dir / fs::path(key);
        // Joining an absolute path would replace model_dir altogether, so those are refused first.
        // A name such as "..\tex\a.png" may leave the model's own folder as long as the result
        // still lies inside ctx.folder.
        if (!fs::path(key).is_absolute() && lies_inside(ctx.folder, file)) {
            if (const std::optional<std::string> bytes = io::read_file(file)) data = decode_image(bytes->data(), bytes->size());
        }
    }
    int index = -1;
    if (data) {
        index = static_cast<int>(ctx.out->textures.size());
        ctx.out->textures.push_back(std::move(*data));
    }
    ctx.texture_of.emplace(name.C_Str(), index);
    return index;
}

// Starts from ModelMaterial's defaults and overwrites only what the file gives. The order matters:
// opacity goes into the base color's alpha before that alpha is used to choose blending.
ModelMaterial read_material(ReaderContext& ctx, const aiMaterial& m, unsigned index) {
    ModelMaterial out;
    aiString name;
    out.name = m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS ? name.C_Str() : "Material" + std::to_string(index);
    aiColor4D color;
    // The diffuse color is asked for only when there is no base color.
    if (m.Get(AI_MATKEY_BASE_COLOR, color) == AI_SUCCESS || m.Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
        out.base_color = {color.r, color.g, color.b, color.a};
    }
    float opacity = 1.0f;
    if (m.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity < 1.0f) out.base_color.a *= std::max(0.0f, opacity);
    float value = 0.0f;
    if (m.Get(AI_MATKEY_METALLIC_FACTOR, value) == AI_SUCCESS) out.metallic = std::clamp(value, 0.0f, 1.0f);
    if (m.Get(AI_MATKEY_ROUGHNESS_FACTOR, value) == AI_SUCCESS) out.roughness = std::clamp(value, 0.0f, 1.0f);
    aiColor3D emissive;
    if (m.Get(AI_MATKEY_COLOR_EMISSIVE, emissive) == AI_SUCCESS) out.emission = {emissive.r, emissive.g, emissive.b};
    int two_sided = 0;
    if (m.Get(AI_MATKEY_TWOSIDED, two_sided) == AI_SUCCESS) out.double_sided = two_sided != 0;
    aiString alpha_mode;
    // A glTF alpha mode decides alone: with "OPAQUE" or "MASK" the material does not blend even at
    // alpha 0.5. Without one, an alpha below 0.999 turns blending on.
    if (m.Get(AI_MATKEY_GLTF_ALPHAMODE, alpha_mode) == AI_SUCCESS) {
        out.blend = std::strcmp(alpha_mode.C_Str(), "BLEND") == 0;
    } else {
        out.blend = out.base_color.a < 0.999f;
    }
    aiString texture;
    if (m.GetTexture(aiTextureType_BASE_COLOR, 0, &texture) == AI_SUCCESS ||
        m.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) {
        out.base_color_texture = texture_index(ctx, texture);
    }
    return out;
}

// One assimp mesh as a surface; `place` takes its positions into the space they are kept in.
ModelSurface read_surface(ReaderContext& ctx, const aiMesh& m, const glm::mat4& place) {
    ModelSurface s;
    render::SurfaceArrays& a = s.arrays;
    // Normals need the inverse transpose to stay perpendicular to the surface when the scale is
    // uneven: a scale of (2, 1, 1) takes them through (0.5, 1, 1). They are normalized again
    // below, and one of almost no length becomes straight up instead of dividing by zero.
    const glm::mat3 normal_place = glm::inverseTranspose(glm::mat3(place));
    a.positions.reserve(m.mNumVertices);
    for (unsigned v = 0; v < m.mNumVertices; ++v) {
        a.positions.push_back(glm::vec3(place * glm::vec4(m.mVertices[v].x, m.mVertices[v].y, m.mVertices[v].z, 1.0f)));
    }
    if (m.HasNormals()) {
        a.normals.reserve(m.mNumVertices);
        for (unsigned v = 0; v < m.mNumVertices; ++v) {
            const glm::vec3 n = normal_place * glm::vec3(m.mNormals[v].x, m.mNormals[v].y, m.mNormals[v].z);
            const float len = glm::length(n);
            a.normals.push_back(len > 1e-12f ? n / len : glm::vec3(0, 1, 0));
        }
    }
    if (m.HasVertexColors(0)) {
        for (unsigned v = 0; v < m.mNumVertices; ++v) {
            const aiColor4D& c = m.mColors[0][v];
            a.colors.emplace_back(c.r, c.g, c.b, c.a);
        }
    }
    for (unsigned set = 0; set < 2; ++set) {
        if (!m.HasTextureCoords(set)) continue;
        auto& uvs = set == 0 ? a.uvs : a.uv2s;
        for (unsigned v = 0; v < m.mNumVertices; ++v) uvs.emplace_back(m.mTextureCoords[set][v].x, m.mTextureCoords[set][v].y);
    }
    a.indices.reserve(static_cast<size_t>(m.mNumFaces) * 3);
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
        const aiFace& face = m.mFaces[f];
        // Points, lines and larger polygons are dropped, since the index list holds triangles and
        // the insert reads exactly three indices.
        if (face.mNumIndices != 3) continue;
        a.indices.insert(a.indices.end(), face.mIndices, face.mIndices + 3);
    }
    const int material = static_cast<int>(m.mMaterialIndex);
    if (material >= 0 && material < static_cast<int>(ctx.out->materials.size())) {
        s.material = material;
        // The flag belongs to the material, so one surface with colors turns it on for the others
        // that share it.
        if (!a.colors.empty()) ctx.out->materials[static_cast<size_t>(material)].vertex_colors = true;
    }
    return s;
}

// Joints and weights of a skinned surface, four per vertex, the weights summing to 1. The
// joints are those of the mesh's one skin, which gains the surface's bones it lacks.
void read_skin(ReaderContext& ctx, const aiMesh& m, const glm::mat4& place, ModelSurface& s, ModelSkin& skin) {
    std::vector<glm::uvec4>& joints = s.arrays.bones;
    std::vector<glm::vec4>& all_weights = s.arrays.weights;
    // A vertex that no bone moves keeps joint 0 with weight 0 in all four slots.
    joints.assign(m.mNumVertices, glm::uvec4(0));
    all_weights.assign(m.mNumVertices, glm::vec4(0.0f));
    const glm::mat4 unplace = glm::inverse(place);
    for (unsigned b = 0; b < m.mNumBones; ++b) {
        const aiBone& bone = *m.mBones[b];
        // The raw bone name leads to its node and from there to the skeleton's bone, whose name
        // may differ from the raw one. Skin joints are matched by that final name; a bone outside
        // the skeleton gets a cleaned name of its own.
        const auto node = ctx.by_name.find(bone.mName.C_Str());
        const auto as_bone = node == ctx.by_name.end() ? ctx.bone_of.end() : ctx.bone_of.find(node->second);
        const std::string name = as_bone == ctx.bone_of.end()
                                     ? node_safe_name(bone.mName.C_Str(), "Bone")
                                     : ctx.out->skeleton.bones[static_cast<size_t>(as_bone->second)].name;
        const auto known = std::find(skin.joints.begin(), skin.joints.end(), name);
        // Taken before the push_back, which would invalidate `known`. For a new joint the distance
        // equals the old size, which is the index it is about to get.
        const auto joint = static_cast<unsigned>(known - skin.joints.begin());
        if (known == skin.joints.end()) {
            skin.joints.push_back(name);
            // The offset matrix expects positions in the mesh's own space, but read_surface has
            // already applied `place`, so that is undone first.
            skin.inverse_binds.push_back(to_glm(bone.mOffsetMatrix) * unplace);
        }
        for (unsigned w = 0; w < bone.mNumWeights; ++w) {
            const aiVertexWeight& vw = bone.mWeights[w];
            if (vw.mVertexId >= m.mNumVertices || vw.mWeight <= 0.0f) continue;
            // The lightest of the four gives way when a fifth comes (the limit step keeps four).
            glm::vec4& weights = all_weights[vw.mVertexId];
            // Finds the smallest of the four weights; empty slots hold 0 and so fill first. With
            // (0.4, 0.3, 0.2, 0.1) and a new 0.25, slot 3 is replaced and the sum becomes 1.15,
            // which the last loop scales back to 1.
            int slot = 0;
            for (int k = 1; k < 4; ++k) {
                if (weights[k] < weights[slot]) slot = k;
            }
            if (weights[slot] < vw.mWeight) {
                weights[slot] = vw.mWeight;
                joints[vw.mVertexId][slot] = joint;
            }
        }
    }
    for (glm::vec4& w : all_weights) {
        const float sum = w.x + w.y + w.z + w.w;
        if (sum > 0.0f) w /= sum;
    }
}

}  // namespace

// Keeps the scene's order, so a mesh's mMaterialIndex can index the list directly.
void read_materials(ReaderContext& ctx) {
    for (unsigned i = 0; i < ctx.scene->mNumMaterials; ++i) {
        ctx.out->materials.push_back(read_material(ctx, *ctx.scene->mMaterials[i], i));
    }
}

// Sorts the node's meshes into at most one rigid and one skinned ModelMesh, so a node with both
// kinds yields two. All its skinned surfaces share one skin, which works because they are all
// placed by the same matrix.
void read_node_meshes(ReaderContext& ctx, const aiNode* source, int node) {
    ModelData& out = *ctx.out;
    ModelMesh rigid;
    ModelMesh skinned;
    ModelSkin skin;
    // Skinned vertices are kept in the skeleton's space, as the skin's inverse binds expect.
    const glm::mat4 to_skeleton = glm::inverse(ctx.skeleton_global) * ctx.global_of[source];
    for (unsigned i = 0; i < source->mNumMeshes; ++i) {
        if (source->mMeshes[i] >= ctx.scene->mNumMeshes) continue;
        const aiMesh& m = *ctx.scene->mMeshes[source->mMeshes[i]];
        // Without a skeleton to follow, a mesh with bones is read as rigid.
        if (m.mNumBones > 0 && !out.skeleton.bones.empty()) {
            ModelSurface s = read_surface(ctx, m, to_skeleton);
            read_skin(ctx, m, to_skeleton, s, skin);
            skinned.surfaces.push_back(std::move(s));
        } else {
            // Rigid vertices stay in the node's space, since the node's own transform places them.
            rigid.surfaces.push_back(read_surface(ctx, m, glm::mat4(1.0f)));
        }
    }
    const std::string name = node >= 0 ? out.nodes[static_cast<size_t>(node)].name : node_safe_name(source->mName.C_Str(), "Mesh");
    if (!rigid.surfaces.empty() && node >= 0) {
        rigid.name = name;
        // Indices are taken from the list's size before the push, here and for the skin and
        // skinned mesh below.
        out.nodes[static_cast<size_t>(node)].mesh = static_cast<int>(out.meshes.size());
        out.meshes.push_back(std::move(rigid));
    }
    if (!skinned.surfaces.empty()) {
        // Tells emptied_nodes that content of this node moved away, so the node may be left out of
        // the tree.
        if (node >= 0) out.nodes[static_cast<size_t>(node)].to_skeleton = true;
        skinned.name = name;
        skinned.skin = static_cast<int>(out.skins.size());
        out.skins.push_back(std::move(skin));
        out.skeleton.meshes.push_back(static_cast<int>(out.meshes.size()));
        out.meshes.push_back(std::move(skinned));
    }
}

}  // namespace engine::assets::detail
