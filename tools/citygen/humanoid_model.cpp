#include "tools/citygen/model_mesh.h"
#include "tools/citygen/humanoid_model.h"

#include <cmath>
#include <memory>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include "engine/assets/model_reader.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/file_system.h"
#include "tools/citygen/humanoid_clips.h"
#include "tools/citygen/humanoid_mesh.h"
#include "tools/citygen/humanoid_rig.h"

namespace citygen {

namespace {

constexpr const char* LOG = "CityGen";
constexpr long long FBX_TICKS_PER_SECOND = 46186158000LL;

aiNode* new_node(const std::string& name, aiNode* parent, glm::vec3 offset) {
    auto* n = new aiNode(name);
    n->mParent = parent;
    aiMatrix4x4::Translation(aiVector3D(offset.x, offset.y, offset.z), n->mTransformation);
    return n;
}

void set_children(aiNode* parent, const std::vector<aiNode*>& children) {
    if (children.empty()) return;
    parent->mNumChildren = static_cast<unsigned>(children.size());
    parent->mChildren = new aiNode*[children.size()];
    for (size_t i = 0; i < children.size(); ++i) parent->mChildren[i] = children[i];
}

aiMesh* body_mesh(const HumanoidRig& rig) {
    const HumanoidMesh body = humanoid_mesh(rig);
    aiMesh* m = triangle_mesh("Body", body.positions, body.normals, body.indices);
    m->mColors[0] = new aiColor4D[m->mNumVertices];
    for (unsigned v = 0; v < m->mNumVertices; ++v) {
        m->mColors[0][v] = {body.colors[v].r, body.colors[v].g, body.colors[v].b, body.colors[v].a};
    }
    // One skin bone per rig bone that vertices follow; the offset takes the rest pose (the
    // mesh's space) to the bone's.
    std::vector<aiBone*> bones;
    for (size_t b = 0; b < rig.bones().size(); ++b) {
        std::vector<aiVertexWeight> weights;
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            if (body.bone[v] == static_cast<int>(b)) weights.emplace_back(v, 1.0f);
        }
        if (weights.empty()) continue;
        auto* bone = new aiBone();
        bone->mName = rig.bones()[b].name;
        const glm::vec3 at = rig.rest_position(static_cast<int>(b));
        aiMatrix4x4::Translation(aiVector3D(-at.x, -at.y, -at.z), bone->mOffsetMatrix);
        bone->mNumWeights = static_cast<unsigned>(weights.size());
        bone->mWeights = new aiVertexWeight[weights.size()];
        std::copy(weights.begin(), weights.end(), bone->mWeights);
        bones.push_back(bone);
    }
    m->mNumBones = static_cast<unsigned>(bones.size());
    m->mBones = new aiBone*[bones.size()];
    std::copy(bones.begin(), bones.end(), m->mBones);
    return m;
}

aiAnimation* clip_animation(const HumanoidRig& rig, const HumanoidClip& clip) {
    auto* a = new aiAnimation();
    a->mName = clip.name;
    // The exporter writes key times in seconds as they are given (ticks ignored), and the
    // take's end from the duration in ticks; its end is put right after export.
    a->mTicksPerSecond = 1.0;
    a->mDuration = clip.length;
    const int count = static_cast<int>(std::lround(clip.length * clip.key_rate));
    std::vector<std::vector<BoneRotation>> samples;
    for (int k = 0; k <= count; ++k) samples.push_back(rig.solve(humanoid_pose(rig, clip.name, clip.length * k / count)));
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
            const double t = clip.length * k / count;
            const BoneRotation& r = samples[static_cast<size_t>(k)][b];
            if (moves || k == 0) ch->mPositionKeys[k] = aiVectorKey(t, aiVector3D(r.position.x, r.position.y, r.position.z));
            if (turns || k == 0) ch->mRotationKeys[k] = aiQuatKey(t, aiQuaternion(r.rotation.w, r.rotation.x, r.rotation.y, r.rotation.z));
        }
        a->mChannels[b] = ch;
    }
    return a;
}

std::unique_ptr<aiScene> humanoid_scene(const HumanoidRig& rig, const HumanoidClip* clip) {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("RootNode");
    aiNode* armature = new_node("Armature", scene->mRootNode, glm::vec3(0.0f));
    // The character carries the body; a clip file only the skeleton its clip moves.
    if (clip) {
        set_children(scene->mRootNode, {armature});
    } else {
        aiNode* body = new_node("Body", scene->mRootNode, glm::vec3(0.0f));
        body->mNumMeshes = 1;
        body->mMeshes = new unsigned[1]{0};
        set_children(scene->mRootNode, {armature, body});
    }
    std::vector<aiNode*> nodes;
    std::vector<std::vector<aiNode*>> children(rig.bones().size());
    std::vector<aiNode*> roots;
    for (const RigBone& b : rig.bones()) {
        aiNode* parent = b.parent >= 0 ? nodes[static_cast<size_t>(b.parent)] : armature;
        nodes.push_back(new_node(b.name, parent, b.offset));
        (b.parent >= 0 ? children[static_cast<size_t>(b.parent)] : roots).push_back(nodes.back());
    }
    for (size_t b = 0; b < nodes.size(); ++b) set_children(nodes[b], children[b]);
    set_children(armature, roots);

    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1]{new aiMaterial()};
    const aiString material_name("Personnage");
    scene->mMaterials[0]->AddProperty(&material_name, AI_MATKEY_NAME);
    const aiColor4D white(1.0f, 1.0f, 1.0f, 1.0f);
    scene->mMaterials[0]->AddProperty(&white, 1, AI_MATKEY_COLOR_DIFFUSE);
    if (!clip) {
        scene->mNumMeshes = 1;
        scene->mMeshes = new aiMesh*[1]{body_mesh(rig)};
    } else {
        scene->mNumAnimations = 1;
        scene->mAnimations = new aiAnimation*[1]{clip_animation(rig, *clip)};
    }
    return scene;
}

// Replaces the number at the end of the first line starting with `key` after `from`.
bool set_ktime(std::string& text, size_t from, const std::string& key, long long value) {
    const size_t at = text.find(key, from);
    if (at == std::string::npos) return false;
    const size_t comma = text.rfind(',', text.find('\n', at));
    if (comma == std::string::npos || comma < at) return false;
    text.replace(comma + 1, text.find('\n', at) - comma - 1, " " + std::to_string(value));
    return true;
}

// The exporter stamps the file with the time it ran and rounds the take's end down to whole
// seconds (the importer then drops the keys beyond it): both are written as they should be.
bool settle_fbx(std::string& text, const HumanoidClip* clip) {
    const size_t stamp = text.find("CreationTimeStamp:");
    if (stamp == std::string::npos) return false;
    const size_t stamp_end = text.find('}', stamp);
    if (stamp_end == std::string::npos) return false;
    text.replace(stamp, stamp_end + 1 - stamp,
                 "CreationTimeStamp:  {\n\t\tVersion: 1000\n\t\tYear: 2016\n\t\tMonth: 4\n\t\tDay: 15\n\t\tHour: 0\n"
                 "\t\tMinute: 0\n\t\tSecond: 0\n\t\tMillisecond: 0\n\t}");
    if (!clip) return true;
    const long long stop = std::llround(clip->length * static_cast<double>(FBX_TICKS_PER_SECOND));
    const size_t stack = text.find("\n\tAnimationStack: ");
    return stack != std::string::npos && set_ktime(text, 0, "P: \"TimeSpanStop\"", stop) &&
           set_ktime(text, stack, "P: \"LocalStop\"", stop) && set_ktime(text, stack, "P: \"ReferenceStop\"", stop);
}

std::optional<std::string> export_fbx(const HumanoidRig& rig, const HumanoidClip* clip) {
    const std::unique_ptr<aiScene> scene = humanoid_scene(rig, clip);
    Assimp::Exporter exporter;
    // ASCII FBX: the binary writer of this assimp makes files its own reader refuses.
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene.get(), "fbxa");
    if (!blob) {
        engine::log::warning(LOG, std::string("export FBX impossible : ") + exporter.GetErrorString());
        return std::nullopt;
    }
    std::string text(static_cast<const char*>(blob->data), blob->size);
    if (!settle_fbx(text, clip)) {
        engine::log::warning(LOG, "export FBX inattendu : en-tête ou prise introuvable");
        return std::nullopt;
    }
    return text;
}

const HumanoidClip* find_clip(const std::string& name) {
    for (const HumanoidClip& c : humanoid_clips()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// The file read back as the game reads it: every bone, the skin, and the clip whole.
bool reads_back(const std::filesystem::path& dir, const std::string& relative, const HumanoidRig& rig,
                const HumanoidClip* clip) {
    const engine::assets::ModelReadResult r = engine::assets::ModelReader::read_in(dir, relative);
    const auto fail = [&](const std::string& why) {
        engine::log::warning(LOG, relative + " relu incorrect : " + why);
        return false;
    };
    if (!r) return fail(r.error);
    const engine::assets::ModelData& m = *r.model;
    if (m.skeleton.bones.size() != rig.bones().size()) return fail("os manquants");
    for (const RigBone& b : rig.bones()) {
        if (m.find_bone(b.name) < 0) return fail("os " + b.name + " absent");
    }
    if (!clip) {
        if (m.skeleton.meshes.empty() || m.skins.empty()) return fail("peau absente");
        return m.clips.empty() || fail("clip inattendu");
    }
    if (m.clips.size() != 1 || m.clips[0].name != clip->name) return fail("clip absent");
    if (std::abs(m.clips[0].length - clip->length) > 1e-3) return fail("durée du clip changée");
    const size_t keys = static_cast<size_t>(std::lround(clip->length * clip->key_rate)) + 1;
    // The reader may add keys (where a turn is split to keep its way round), never lose any;
    // bones that hold still have their one key.
    int turning = 0;
    for (const engine::assets::ModelTrack& t : m.clips[0].tracks) {
        if (t.kind != engine::assets::ModelTrackKind::rotation || t.times.size() == 1) continue;
        ++turning;
        if (t.times.size() < keys || std::abs(t.times.back() - clip->length) > 1e-3) return fail("clés perdues sur " + t.path);
    }
    if (turning == 0) return fail("aucun os ne tourne");
    return true;
}

}  // namespace

std::optional<std::string> humanoid_fbx(const std::string& clip) {
    const HumanoidRig rig;
    return export_fbx(rig, clip.empty() ? nullptr : find_clip(clip));
}

bool write_humanoid_models(const std::filesystem::path& data_dir) {
    const HumanoidRig rig;
    if (!engine::io::make_dirs(data_dir / PLAYER_MODEL_DIR, LOG)) return false;
    std::vector<std::pair<std::string, const HumanoidClip*>> files = {{"player.fbx", nullptr}};
    for (const HumanoidClip& c : humanoid_clips()) files.emplace_back(c.file, &c);
    for (const auto& [file, clip] : files) {
        const std::string relative = std::string(PLAYER_MODEL_DIR) + "/" + file;
        const std::optional<std::string> text = export_fbx(rig, clip);
        if (!text || !engine::io::write_file_atomic(data_dir / relative, *text, LOG)) return false;
        if (!reads_back(data_dir, relative, rig, clip)) return false;
    }
    return true;
}

}  // namespace citygen
