#include "src/npc/npc_clip_library.h"

#include <map>
#include <string>
#include <utility>

#include "engine/anim/animation_library.h"
#include "engine/assets/model_loader.h"
#include "engine/core/log.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/npc/npc_base.h"

namespace game {

namespace {

struct Cache {
    bool read = false;
    std::shared_ptr<engine::assets::ModelScene> file;
    std::map<std::string, std::shared_ptr<engine::anim::AnimationLibrary>, std::less<>> libraries;
};

Cache& cache() {
    static Cache c;
    return c;
}

const engine::assets::ModelScene* library_file() {
    Cache& c = cache();
    if (!c.read) {
        c.read = true;
        std::string error;
        c.file = engine::assets::ModelLoader::load_now(NPCBase::ANIMATIONS, &error);
        if (!c.file) engine::log::warning("NpcClipLibrary", "bibliothèque d'animations illisible (" + error + ")");
    }
    return c.file.get();
}

}  // namespace

std::shared_ptr<engine::anim::AnimationLibrary> NpcClipLibrary::for_skeleton(std::string_view animation_set,
                                                                             const engine::Skeleton3D& skeleton,
                                                                             std::string_view skeleton_path) {
    const std::string key = std::string(animation_set) + "|" + std::string(skeleton_path);
    Cache& c = cache();
    if (const auto it = c.libraries.find(key); it != c.libraries.end()) return it->second;
    std::shared_ptr<engine::anim::AnimationLibrary> out;
    const engine::assets::ModelScene* file = library_file();
    if (file && file->library()) {
        out = std::make_shared<engine::anim::AnimationLibrary>();
        for (const std::string_view name : CLIP_NAMES) {
            const auto source = file->library()->animation(std::string(name) + "_" + std::string(animation_set));
            if (!source) continue;
            auto clip = std::make_shared<engine::anim::Animation>(*source);
            // Only death is played once; standing, walking and running loop.
            clip->set_loop_mode(name == "dead" ? engine::anim::LoopMode::none : engine::anim::LoopMode::linear);
            for (int t = clip->track_count() - 1; t >= 0; --t) {
                const engine::anim::TrackPath path = clip->track_path(t);
                if (path.bone.empty()) continue;
                if (skeleton.find_bone(path.bone) < 0) {
                    clip->remove_track(t);
                } else {
                    clip->set_track_path(t, engine::anim::TrackPath{std::string(skeleton_path), path.bone});
                }
            }
            out->add_animation(name, std::move(clip));
        }
        if (out->size() == 0) out.reset();
    }
    c.libraries.emplace(key, out);
    return out;
}

void NpcClipLibrary::clear() { cache() = Cache{}; }

}  // namespace game
