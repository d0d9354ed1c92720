#pragma once
// PlayerClips: the player's clip library "mixamo", built when the body enters the scene from
// one model file per clip: each clip is copied without root travel, fitted to the body's
// skeleton (tracks re-addressed, hip heights scaled), grounded on the idle pose's feet, and the
// gaits get foot-contact calls that time the footsteps. The static operations take all they
// need as arguments.

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Skeleton3D;
namespace anim {
class Animation;
class AnimationLibrary;
class AnimationPlayer;
}  // namespace anim
}  // namespace engine

namespace game {

// Where the character and its clip files come from. Each call gives a new node tree (main
// thread), or nullptr when the file is missing.
struct PlayerModelSource {
    std::function<std::unique_ptr<engine::Node3D>()> character;
    std::function<std::unique_ptr<engine::Node3D>(std::string_view file)> clip_file;
};

// One row of the clip table.
struct PlayerClipFile {
    std::string_view name;  // clip name in the library
    std::string_view file;  // file in FOLDER
    bool base = true;       // looked for always; optional ones only when their file exists
    bool one_shot = false;  // does not loop
};

// What the set-up found and made, kept by the body.
struct PlayerClipSetup {
    engine::ObjectRef<engine::Skeleton3D> skeleton;
    engine::ObjectRef<engine::anim::AnimationPlayer> anim_player;
    engine::Transform3D model_base;  // the model's transform at set-up
    int root_bone_idx = -1;
    bool animations_loaded = false;
    bool footsteps_from_animation = false;
};

class PlayerClips {
public:
    static constexpr std::string_view LIBRARY = "mixamo";
    static constexpr std::string_view FOLDER = "assets/models/player/";
    static constexpr std::string_view CHARACTER_FILE = "player.fbx";
    static constexpr double DEFAULT_BLEND = 0.15;  // s
    static constexpr double CONTACT_SAMPLE = 1.0 / 60.0;  // s
    static constexpr std::string_view HIPS_BONE = "mixamorig_Hips";
    static constexpr std::string_view LEFT_FOOT = "mixamorig_LeftFoot";    // foot 0
    static constexpr std::string_view RIGHT_FOOT = "mixamorig_RightFoot";  // foot 1
    static constexpr std::array<std::string_view, 4> FOOT_BONES{"mixamorig_LeftToeBase", "mixamorig_RightToeBase",
                                                                "mixamorig_LeftFoot", "mixamorig_RightFoot"};
    static constexpr std::array<std::string_view, 4> TREE_ANIMS{"idle", "walk", "run", "jump"};
    static constexpr std::array<std::string_view, 7> TREE_STATES{"Idle", "Walk", "Run", "Jump", "Fall", "Dodge", "Vault"};
    // The imported skeleton's node name, which the clip files' tracks are addressed to.
    static constexpr std::string_view IMPORTED_SKELETON = "Skeleton3D";
    static constexpr std::string_view CONTACT_METHOD = "_on_foot_contact";
    static const std::array<PlayerClipFile, 12> TABLE;

    // Prepares the model under the body: frees its cameras, finds its skeleton and animation
    // player (adding one when it has none), binds its skins, builds and adds the library, grounds
    // it and adds the contact calls, sent to the model's parent (the body).
    [[nodiscard]] static PlayerClipSetup set_up(engine::Node3D& model, const PlayerModelSource& source);

    // The library from the clip files (nullptr when no clip was found), clips cleaned and fitted.
    [[nodiscard]] static std::shared_ptr<engine::anim::AnimationLibrary> load_library(
        const PlayerModelSource& source, const engine::Skeleton3D* skeleton, std::string_view skeleton_path);
    // A looping copy of the clip whose position keys keep only their height; a bone other than
    // the hips whose position never changes loses its position track and keeps its offset.
    [[nodiscard]] static std::shared_ptr<engine::anim::Animation> clean_copy(const engine::anim::Animation& clip,
                                                                            bool one_shot);
    // Removes the tracks of bones `target` lacks and addresses the others to `skeleton_path`.
    static void remap_skeleton_tracks(engine::anim::Animation& clip, std::string_view skeleton_path,
                                      const engine::Skeleton3D& target);
    // m, the least height of the foot bones that exist in the current pose (skeleton space);
    // infinity when none does.
    [[nodiscard]] static float lowest_foot(const engine::Skeleton3D& skeleton);
    [[nodiscard]] static std::vector<double> foot_contact_times(std::span<const float> heights, double dt,
                                                                double threshold = 0.3, double rearm = 0.6);
    [[nodiscard]] static double hips_height_ratio(const engine::Skeleton3D* source, const engine::Skeleton3D* target);
    static void scale_hips_height(engine::anim::Animation& clip, double ratio);
    // Raises the hips so that the idle pose's lowest foot stands where the rest pose's does;
    // returns the offset applied (0 when under 5 mm).
    static float ground_clips(engine::anim::AnimationPlayer& player, engine::Skeleton3D& skeleton);
    // Adds the contact calls to the gaits; true when at least one was added.
    static bool add_contact_events(engine::anim::AnimationPlayer& player, engine::Skeleton3D& skeleton,
                                   std::string_view body_path);
};

}  // namespace game
