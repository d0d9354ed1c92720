#pragma once
// NpcClipLibrary: builds, once per rig, the pedestrian's animation library "npc" with the clips
// "idle", "walking", "fleeing" and "dead", taken from the shared pedestrian clip library and
// fitted to the rig: tracks re-addressed to its skeleton, hip motion scaled to its hips height
// (each clip records the hips height of the rig it was made on), clips replaced as
// data/npc/deplacements.json says ("clips_remplaces"). Main thread.

#include <memory>
#include <string_view>

#include "engine/io/json_file.h"

namespace engine {
class Skeleton3D;
namespace anim {
class AnimationLibrary;
}
}  // namespace engine

namespace game {

class NpcClipLibrary {
public:
    static constexpr std::string_view CLIPS[4] = {"idle", "walking", "fleeing", "dead"};
    static constexpr std::string_view HIPS_BONE = "mixamorig_Hips";
    static constexpr std::string_view FILE = "npc/deplacements.json";
    // Beside the shared library: {"clips": {name: {"source_hips_y": m}}}.
    static constexpr std::string_view META = "assets/models/characters/pnj/pnj_animations.json";

    // Source clip name ("walking_f") → the clip to use in its place; empty without the file.
    [[nodiscard]] static const engine::io::Json& replaced();
    // The clips of `animation_set` for that skeleton, its tracks addressed to `skeleton_path`
    // (from the animation player's root); cached per set, path and hips height. Null when the
    // shared library is missing or holds none of them.
    [[nodiscard]] static std::shared_ptr<engine::anim::AnimationLibrary> for_skeleton(
        std::string_view animation_set, const engine::Skeleton3D& skeleton, std::string_view skeleton_path);
    // Forgets the cached libraries and files (tests).
    static void clear();
};

}  // namespace game
