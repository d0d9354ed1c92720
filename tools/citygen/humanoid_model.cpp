/*
 * Turns the humanoid into ASCII FBX files for the player: one with the skinned body, and one per
 * clip with just the skeleton and its movement. A null clip stands for the body throughout. Each
 * file is built as an assimp scene, exported to text, corrected in that text, written, then read
 * back through the engine's own reader and compared with the rig and clip. The first failure ends
 * the run. The text alone can also be had without writing anything.
 */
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
#include "tools/citygen/humanoid_export.h"
#include "tools/citygen/humanoid_mesh.h"
#include "tools/citygen/humanoid_rig.h"

namespace citygen {

namespace {

constexpr const char* LOG = "CityGen";
// FBX counts time in these ticks, so a clip of 1.5 s ends at 69279237000.
constexpr long long FBX_TICKS_PER_SECOND = 46186158000LL;

// The nodes, mesh, material and animation are bare allocations handed to the scene, whose
// destructor frees them. Each count must match its array, since that destructor walks them by
// count.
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
        // Index 0 is the scene's only mesh, set further down when there is no clip; the two
        // branches must stay in step.
        body->mMeshes = new unsigned[1]{0};
        set_children(scene->mRootNode, {armature, body});
    }
    add_skeleton(rig, armature, Figure{});

    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1]{new aiMaterial()};
    const aiString material_name("Personnage");
    scene->mMaterials[0]->AddProperty(&material_name, AI_MATKEY_NAME);
    const aiColor4D white(1.0f, 1.0f, 1.0f, 1.0f);
    scene->mMaterials[0]->AddProperty(&white, 1, AI_MATKEY_COLOR_DIFFUSE);
    if (!clip) {
        scene->mNumMeshes = 1;
        scene->mMeshes = new aiMesh*[1]{skinned_mesh(rig, humanoid_mesh(rig), "Body", Figure{})};
    } else {
        scene->mNumAnimations = 1;
        // The sampling function refers to this call's own parameters, so it must be used up before
        // the call returns. The plain Figure keeps the rig's own size and its facing toward -z.
        scene->mAnimations = new aiAnimation*[1]{pose_animation(
            rig, clip->name, clip->length, clip->key_rate,
            [&](double t) { return humanoid_pose(rig, clip->name, t); }, Figure{})};
    }
    return scene;
}

// Replaces the number at the end of the first line starting with `key` after `from`.
bool set_ktime(std::string& text, size_t from, const std::string& key, long long value) {
    const size_t at = text.find(key, from);
    if (at == std::string::npos) return false;
    // Searches backward from the line's end, so commas between the earlier fields are passed over.
    // If the line has none, the search runs on into the lines above, which the check against `at`
    // catches.
    const size_t comma = text.rfind(',', text.find('\n', at));
    if (comma == std::string::npos || comma < at) return false;
    // Only what lies between the last comma and the line break is replaced, so the new number may
    // have more or fewer digits than the old.
    text.replace(comma + 1, text.find('\n', at) - comma - 1, " " + std::to_string(value));
    return true;
}

// The exporter stamps the file with the time it ran and rounds the take's end down to whole
// seconds (the importer then drops the keys beyond it): both are written as they should be.
bool settle_fbx(std::string& text, const HumanoidClip* clip) {
    // The block is taken up to its first closing brace and replaced whole by a fixed one, so the
    // time of the run makes no difference between two exports.
    const size_t stamp = text.find("CreationTimeStamp:");
    if (stamp == std::string::npos) return false;
    const size_t stamp_end = text.find('}', stamp);
    if (stamp_end == std::string::npos) return false;
    text.replace(stamp, stamp_end + 1 - stamp,
                 "CreationTimeStamp:  {\n\t\tVersion: 1000\n\t\tYear: 2016\n\t\tMonth: 4\n\t\tDay: 15\n\t\tHour: 0\n"
                 "\t\tMinute: 0\n\t\tSecond: 0\n\t\tMillisecond: 0\n\t}");
    if (!clip) return true;
    // Rounds to the nearest tick: for 1.5 s the end becomes 69279237000, where whole seconds would
    // leave 46186158000 and lose the last half second.
    const long long stop = std::llround(clip->length * static_cast<double>(FBX_TICKS_PER_SECOND));
    // The take's own stops are looked for from here on, so that lines with the same keys earlier
    // in the text are passed over.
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
    // The blob belongs to the exporter and goes with it, so its bytes are copied out here, by size
    // rather than up to a terminator.
    std::string text(static_cast<const char*>(blob->data), blob->size);
    if (!settle_fbx(text, clip)) {
        engine::log::warning(LOG, "export FBX inattendu : en-tête ou prise introuvable");
        return std::nullopt;
    }
    return text;
}

// Gives null for an unknown name. The pointer leads into the list of clips, which must therefore
// outlive its use.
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
    // With the counts equal, finding each of the rig's names below also shows that no foreign bone
    // slipped in.
    if (m.skeleton.bones.size() != rig.bones().size()) return fail("os manquants");
    for (const RigBone& b : rig.bones()) {
        if (m.find_bone(b.name) < 0) return fail("os " + b.name + " absent");
    }
    if (!clip) {
        if (m.skeleton.meshes.empty() || m.skins.empty()) return fail("peau absente");
        // The body's file must hold no clip; the right side runs only if one is there, logs it and
        // gives false.
        return m.clips.empty() || fail("clip inattendu");
    }
    if (m.clips.size() != 1 || m.clips[0].name != clip->name) return fail("clip absent");
    if (std::abs(m.clips[0].length - clip->length) > 1e-3) return fail("durée du clip changée");
    // Both ends of the clip have a key, hence the one added: 1.5 s at 30 a second makes 45 steps
    // and 46 keys.
    const size_t keys = static_cast<size_t>(std::lround(clip->length * clip->key_rate)) + 1;
    // The reader may add keys (where a turn is split to keep its way round), never lose any;
    // bones that hold still have their one key.
    int turning = 0;
    for (const engine::assets::ModelTrack& t : m.clips[0].tracks) {
        if (t.kind != engine::assets::ModelTrackKind::rotation || t.times.size() == 1) continue;
        ++turning;
        if (t.times.size() < keys || std::abs(t.times.back() - clip->length) > 1e-3) return fail("clés perdues sur " + t.path);
    }
    // If every rotation track has a single key, the movement was lost on the way, so a clip in
    // which nothing turns can't pass.
    if (turning == 0) return fail("aucun os ne tourne");
    return true;
}

}  // namespace

std::optional<std::string> humanoid_fbx(const std::string& clip) {
    const HumanoidRig rig;
    // An empty name asks for the body; any other is looked up among the clips.
    return export_fbx(rig, clip.empty() ? nullptr : find_clip(clip));
}

bool write_humanoid_models(const std::filesystem::path& data_dir) {
    const HumanoidRig rig;
    if (!engine::io::make_dirs(data_dir / PLAYER_MODEL_DIR, LOG)) return false;
    std::vector<std::pair<std::string, const HumanoidClip*>> files = {{"player.fbx", nullptr}};
    // The addresses are kept beyond this loop, so the list of clips must last until the files are
    // written.
    for (const HumanoidClip& c : humanoid_clips()) files.emplace_back(c.file, &c);
    for (const auto& [file, clip] : files) {
        const std::string relative = std::string(PLAYER_MODEL_DIR) + "/" + file;
        const std::optional<std::string> text = export_fbx(rig, clip);
        if (!text || !engine::io::write_file_atomic(data_dir / relative, *text, LOG)) return false;
        // The check reads from disk and so has to follow the write. A file that fails it stays
        // there, as do those written before it, and the later ones aren't made.
        if (!reads_back(data_dir, relative, rig, clip)) return false;
    }
    return true;
}

}  // namespace citygen
