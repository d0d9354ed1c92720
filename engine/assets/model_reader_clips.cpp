// Clips of a model file: every animation's node channels as position, rotation and scale
// tracks, addressed "Skeleton3D:bone" for bones and by node path otherwise.

#include <set>

#include "engine/assets/model_reader.h"
#include "engine/assets/reader_context.h"

namespace engine::assets::detail {

namespace {

// Keys at or before the previous key's time are dropped, so times only increase.
template <class Key, class Value, class Convert>
void add_keys(ModelTrack& track, const Key* keys, unsigned count, double ticks_per_second, std::vector<Value>& values,
              Convert convert) {
    // `times` and `values` grow together, so key i of one belongs to key i of the other. With 25
    // ticks per second, keys at ticks 0, 10, 10 and 20 give 0, 0.4 and 0.8 s, and the first key at
    // tick 10 is the one kept.
    for (unsigned k = 0; k < count; ++k) {
        const double t = keys[k].mTime / ticks_per_second;
        if (!track.times.empty() && t <= track.times.back()) continue;
        track.times.push_back(t);
        values.push_back(convert(keys[k].mValue));
    }
}

glm::vec3 to_vec(const aiVector3D& v) { return {v.x, v.y, v.z}; }
// glm's constructor takes w first. Normalizing keeps the unit length ModelTransform expects of
// rotations.
glm::quat to_quat(const aiQuaternion& q) { return glm::normalize(glm::quat(q.w, q.x, q.y, q.z)); }

// Gives an empty path for a channel whose node is unknown, which read_clip takes as the sign to
// skip it. Bones are tested first, as they are addressed through the skeleton and have no entry in
// path_of.
std::string track_path(const ReaderContext& ctx, const aiString& node_name) {
    const auto node = ctx.by_name.find(node_name.C_Str());
    if (node == ctx.by_name.end()) return {};
    if (const auto bone = ctx.bone_of.find(node->second); bone != ctx.bone_of.end()) {
        return std::string(SKELETON_NODE_NAME) + ":" + ctx.out->skeleton.bones[static_cast<size_t>(bone->second)].name;
    }
    if (node->second == ctx.scene->mRootNode) return ".";
    const auto path = ctx.path_of.find(node->second);
    return path == ctx.path_of.end() ? std::string{} : path->second;
}

ModelClip read_clip(const ReaderContext& ctx, const aiAnimation& a, std::set<std::string>& names, unsigned index) {
    ModelClip clip;
    std::string name = a.mName.C_Str();
    // Done before the uniqueness check, so that "a/b" and "a_b" in one file become "a_b" and
    // "a_b2".
    for (char& c : name) {
        if (c == '/') c = '_';  // a library name and a clip name are joined by '/'
    }
    if (name.empty()) name = "clip" + std::to_string(index);
    clip.name = name;
    for (int n = 2; !names.insert(clip.name).second; ++n) clip.name = name + std::to_string(n);
    // A file that gives no rate is read at 25 ticks per second; this also keeps the divisions
    // below from dividing by zero.
    const double tps = a.mTicksPerSecond > 0.0 ? a.mTicksPerSecond : 25.0;
    double last_key = 0.0;
    for (unsigned c = 0; c < a.mNumChannels; ++c) {
        const aiNodeAnim& ch = *a.mChannels[c];
        const std::string path = track_path(ctx, ch.mNodeName);
        if (path.empty()) continue;
        ModelTrack pos{path, ModelTrackKind::position, {}, {}, {}};
        add_keys(pos, ch.mPositionKeys, ch.mNumPositionKeys, tps, pos.vectors, to_vec);
        ModelTrack rot{path, ModelTrackKind::rotation, {}, {}, {}};
        add_keys(rot, ch.mRotationKeys, ch.mNumRotationKeys, tps, rot.rotations, to_quat);
        ModelTrack scale{path, ModelTrackKind::scale, {}, {}, {}};
        add_keys(scale, ch.mScalingKeys, ch.mNumScalingKeys, tps, scale.vectors, to_vec);
        for (ModelTrack* t : {&pos, &rot, &scale}) {
            if (t->times.empty()) continue;
            // The last time has to be read before the track is moved into the clip on the next
            // line.
            last_key = std::max(last_key, t->times.back());
            clip.tracks.push_back(std::move(*t));
        }
    }
    // A duration of 50 ticks at 25 per second gives 2 s; without a duration the clip ends at its
    // latest key.
    clip.length = a.mDuration > 0.0 ? a.mDuration / tps : last_key;
    return clip;
}

}  // namespace

// `names` spans the whole file, so no two clips share a name. Needs the maps that read_hierarchy
// fills, or no channel would find its node.
void read_clips(ReaderContext& ctx) {
    std::set<std::string> names;
    for (unsigned i = 0; i < ctx.scene->mNumAnimations; ++i) {
        ctx.out->clips.push_back(read_clip(ctx, *ctx.scene->mAnimations[i], names, i));
    }
}

}  // namespace engine::assets::detail
