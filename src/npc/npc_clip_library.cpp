/*
 * Fits shared animation clips to one skeleton and keeps the result, so that rigs with the same
 * clip set, skeleton path and hips height share a library. A request first looks in the cache; on
 * a miss the model file, its metadata and the replacement table are read, each at most once, and
 * every clip is rebuilt with its tracks aimed at the skeleton. Failures are remembered like
 * successes, until the cache is cleared. The cache is a plain static without a lock, so calls must
 * come from one thread.
 */
#include "src/npc/npc_clip_library.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/anim/animation_library.h"
#include "engine/assets/model_loader.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/npc/npc_base.h"

namespace game {

namespace {

using Json = engine::io::Json;

// The two flags mean "tried", not "succeeded": they are set before reading, so a missing or bad
// file is not read again at each request. The JSON members start as empty objects, so lookups in
// them simply find nothing when a file gave no data.
struct Cache {
    bool read = false;
    std::shared_ptr<engine::assets::ModelScene> file;
    Json meta = Json::object();
    bool replaced_read = false;
    Json replaced = Json::object();
    std::map<std::string, std::shared_ptr<engine::anim::AnimationLibrary>, std::less<>> libraries;
};

Cache& cache() {
    static Cache c;
    return c;
}

// A missing file gives an empty result before the JSON reader is called.
std::optional<Json> read(std::string_view relative) {
    const auto path = engine::os::Folders::data_path(relative);
    if (!path || !std::filesystem::is_regular_file(*path)) return std::nullopt;
    return engine::io::read_json(*path, "NpcClipLibrary", false);
}

const engine::assets::ModelScene* library_file() {
    Cache& c = cache();
    if (!c.read) {
        c.read = true;
        std::string error;
        c.file = engine::assets::ModelLoader::load_now(NPCBase::ANIMATIONS, &error);
        if (!c.file) engine::log::warning("NpcClipLibrary", "bibliothèque d'animations illisible (" + error + ")");
        if (auto m = read(NpcClipLibrary::META); m && m->is_object() && m->contains("clips") && (*m)["clips"].is_object()) {
            c.meta = std::move((*m)["clips"]);
        }
    }
    return c.file.get();
}

// The hips height of the rig the clip was made on, 0 when unknown.
double source_hips(const Cache& c, const std::string& clip) {
    // The metadata is filled by library_file(), which must have run before this lookup.
    const auto it = c.meta.find(clip);
    if (it == c.meta.end() || !it->is_object()) return 0.0;
    const auto h = it->find("source_hips_y");
    return h != it->end() && h->is_number() ? h->get<double>() : 0.0;
}

}  // namespace

const Json& NpcClipLibrary::replaced() {
    Cache& c = cache();
    if (!c.replaced_read) {
        c.replaced_read = true;
        if (auto d = read(FILE); d && d->is_object()) {
            if (const auto it = d->find("clips_remplaces"); it != d->end() && it->is_object()) c.replaced = *it;
        }
    }
    return c.replaced;
}

std::shared_ptr<engine::anim::AnimationLibrary> NpcClipLibrary::for_skeleton(std::string_view animation_set,
                                                                             const engine::Skeleton3D& skeleton,
                                                                             std::string_view skeleton_path) {
    const int hips = skeleton.find_bone(HIPS_BONE);
    // Hips height at rest, in the skeleton's own space; a skeleton without that bone counts as
    // 1.0.
    const double h = hips >= 0 ? skeleton.bone_global_rest(hips).origin.y : 1.0;
    // The height is rounded to three decimals: 0.9501 and 0.9503 both give "0.950" and share the
    // library built for the first of them.
    const std::string key = engine::format("%.*s|%.*s|%.3f", static_cast<int>(animation_set.size()), animation_set.data(),
                                           static_cast<int>(skeleton_path.size()), skeleton_path.data(), h);
    Cache& c = cache();
    // The stored pointer may be null, which repeats an earlier failure without new warnings.
    if (const auto it = c.libraries.find(key); it != c.libraries.end()) return it->second;
    std::shared_ptr<engine::anim::AnimationLibrary> out;
    const engine::assets::ModelScene* file = library_file();
    const Json& swaps = replaced();
    if (file && file->library()) {
        out = std::make_shared<engine::anim::AnimationLibrary>();
        for (const std::string_view name : CLIPS) {
            std::string source = std::string(name) + "_" + std::string(animation_set);
            // The table is consulted once, so a replacement is not itself replaced. The clip is
            // still stored below under its short name, whatever its source.
            if (const auto it = swaps.find(source); it != swaps.end() && it->is_string()) source = it->get<std::string>();
            const auto found = file->library()->animation(source);
            if (!found) {
                engine::log::warning("NPC", "animation absente " + source);
                continue;
            }
            // The edits below go to a new animation built from the found one, because the same
            // source may serve other rigs with other hips heights.
            auto clip = std::make_shared<engine::anim::Animation>(*found);
            // Only death is played once; standing, walking and running loop.
            clip->set_loop_mode(name == "dead" ? engine::anim::LoopMode::none : engine::anim::LoopMode::linear);
            const double made_on = source_hips(c, source);
            // A clip made at 1.0 m and played on hips at 0.9 m gives 0.9, so a key at height 1.0
            // moves to 0.9. An unknown source height leaves the motion unscaled.
            const auto ratio = static_cast<float>(made_on > 0.0 ? h / made_on : 1.0);
            // Runs from the last track down, since removing a track shifts the indices of those
            // after it.
            for (int t = clip->track_count() - 1; t >= 0; --t) {
                const engine::anim::TrackPath path = clip->track_path(t);
                if (path.bone.empty()) continue;
                if (skeleton.find_bone(path.bone) < 0) {
                    clip->remove_track(t);
                    continue;
                }
                clip->set_track_path(t, engine::anim::TrackPath{std::string(skeleton_path), path.bone});
                // Scaling applies to the position tracks of every bone kept, not just the hips;
                // other track types hold no lengths to fit.
                if (clip->track_type(t) != engine::anim::TrackType::position || ratio == 1.0f) continue;
                for (int k = 0; k < clip->key_count(t); ++k) clip->set_vector_key(t, k, clip->vector_key(t, k) * ratio);
            }
            out->add_animation(name, std::move(clip));
        }
        // A library without a single clip becomes null, so callers have one failure case to test.
        if (out->size() == 0) out.reset();
    }
    c.libraries.emplace(key, out);
    return out;
}

// Libraries already handed out live on with their holders; the next request reads the files again.
void NpcClipLibrary::clear() { cache() = Cache{}; }

}  // namespace game
