#pragma once
// NpcClipLibrary: the pedestrians' clips "idle", "walking", "fleeing" and "dead" of one clip set
// (the shared library's "idle_m" and the like), addressed to a body's skeleton. A stand-in: the
// clips are taken as the library file has them, without the hips scaling or the replaced clips
// of the clip library proper, which replaces it keeping `for_skeleton`. Main thread.

#include <memory>
#include <string_view>

namespace engine {
class Skeleton3D;
namespace anim {
class AnimationLibrary;
}
}  // namespace engine

namespace game {

class NpcClipLibrary {
public:
    static constexpr std::string_view CLIP_NAMES[4] = {"idle", "walking", "fleeing", "dead"};

    // The clips of `animation_set` with their skeleton tracks addressed to `skeleton_path` (from
    // the animation player's root), kept only for bones the skeleton has; cached per set and
    // path. Null when the library file is missing or holds none of them.
    [[nodiscard]] static std::shared_ptr<engine::anim::AnimationLibrary> for_skeleton(
        std::string_view animation_set, const engine::Skeleton3D& skeleton, std::string_view skeleton_path);
    // Forgets the cached libraries and the file (tests).
    static void clear();
};

}  // namespace game
