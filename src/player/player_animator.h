#pragma once
// PlayerAnimator: the player's on-foot blend tree, child "PlayerAnimator" of the body. At set-up
// it measures the gaits' natural ground speeds, rebuilds the walk, run and sprint as one-unit
// cycles that start on the left foot's contact (so a phase-synchronised blend keeps the feet in
// step), slices the jump into take-off, held air pose and landing, and builds the tree. Each
// frame on foot the body feeds it the ground speed and whether it is airborne; the tree picks
// the gait, its cadence and the air pose, with the take-off and landing as one-shots. It also
// holds the body drive (player_animator_drive.h), the procedural lean, flinch and dip.

#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "src/player/player_animator_drive.h"

namespace engine {
class Skeleton3D;
namespace anim {
class Animation;
class AnimationPlayer;
class AnimationTree;
class Blend2;
class BlendClip;
class BlendOneShot;
class BlendSpace1D;
class BlendTimeScale;
}  // namespace anim
}  // namespace engine

namespace game {

class Player;

// The tree's settings for one ground speed.
struct Gait {
    double blend = 0.0;    // position in the cycle blend space: 0 walk, 0.5 run (with a sprint), 1 the fastest
    double cadence = 1.0;  // cycles per second
    double move = 0.0;     // 0 standing to 1 moving
};

// Natural ground speeds (m/s) and cycle lengths (s) of the gaits the tree mixes.
struct GaitSpeeds {
    double walk_speed = 1.8;
    double walk_time = 1.0;
    double run_speed = 3.2;
    double run_time = 1.0;
    bool has_sprint = false;
    double sprint_speed = 3.2;
    double sprint_time = 1.0;
};

// Times in the jump clip (s): the crouch before take-off, the top, the crouch after landing.
struct JumpMarks {
    double first_low = 0.0;
    double apex = 0.0;
    double second_low = 0.0;
};

class PlayerAnimator : public engine::Node {
public:
    static constexpr std::string_view NAME = "PlayerAnimator";
    static constexpr std::string_view LIB = "mixamo/";
    static constexpr std::string_view WALK_CYCLE = "walk_cycle";
    static constexpr std::string_view RUN_CYCLE = "run_cycle";
    static constexpr std::string_view SPRINT_CYCLE = "sprint_cycle";
    static constexpr std::string_view JUMP_START = "jump_start";
    static constexpr std::string_view JUMP_AIR = "jump_air";
    static constexpr std::string_view JUMP_LAND = "jump_land";
    static constexpr double MIN_CADENCE = 0.55;      // cycles per second
    static constexpr double MAX_CADENCE_GAIN = 1.8;  // times the fastest cycle's own rate
    static constexpr double AIR_FADE = 0.12;         // s from ground to air pose
    static constexpr double TAKEOFF_TIME = 0.22;     // s the take-off one-shot lasts
    static constexpr double SPEED_SMOOTH = 12.0;     // per second
    static constexpr double WALK_DEFAULT = 1.8;      // m/s when the walk cannot be measured
    static constexpr double RUN_DEFAULT = 3.2;       // m/s for the run and the sprint
    static constexpr int SPEED_SAMPLES = 48;         // intervals sampled to measure a gait

    PlayerAnimator();
    ~PlayerAnimator() override;

    // --- lifecycle
    // Builds the clips and the tree for the body's character; false when it cannot (no
    // animation player, no skeleton, or one of "idle", "walk", "run", "jump" missing).
    bool setup(Player& player);
    // Hands the character to the tree, and back to the animation player.
    void engage();
    void release();

    // Standing still on the ground at once: no air pose nor pace left from before (a body stood
    // somewhere by the start or a respawn).
    void settle();

    // --- per frame
    void update(double delta, double ground_speed, bool airborne);
    // The body drive of one frame on foot or on the walk to a ride door (after `update`).
    void drive(double delta);

    // --- one-shots
    void jump();
    // strength >= 0.6 is a hard landing.
    void land(double strength);
    bool play_action(std::string_view clip, double rate = 1.0, double fade_in = 0.08, double fade_out = 0.2);
    void stop_action();
    [[nodiscard]] bool action_playing() const;

    // --- queries
    [[nodiscard]] bool engaged() const { return engaged_; }
    [[nodiscard]] bool built() const { return built_; }
    // Full names of the clips weighing in the mix, in the order the game lists them.
    [[nodiscard]] std::vector<std::string> playing() const;
    [[nodiscard]] Gait gait_for(double speed) const { return gait_for(speed, speeds_); }
    [[nodiscard]] static Gait gait_for(double speed, const GaitSpeeds& speeds);
    [[nodiscard]] double speed() const { return speed_; }  // m/s, smoothed
    [[nodiscard]] double air() const { return air_; }      // 0 ground to 1 airborne
    [[nodiscard]] const GaitSpeeds& speeds() const { return speeds_; }
    // Natural ground speed (m/s) and cycle length (s) of a source clip by name ("walk").
    [[nodiscard]] double natural(std::string_view clip) const;
    [[nodiscard]] double cycle_time(std::string_view clip) const;
    [[nodiscard]] engine::anim::AnimationTree* tree_node() const;
    [[nodiscard]] const BodyDrive& body_drive() const { return drive_; }

    // --- clip tools
    // A looping clip of `length` s holding the position, rotation and scale tracks of `source`
    // with every key moved to ((time - shift) wrapped into the source) scaled onto the length;
    // a last key within 1 ms of the end is dropped (it would double the first).
    [[nodiscard]] static std::shared_ptr<engine::anim::Animation> normalized_cycle(const engine::anim::Animation& source,
                                                                                  double shift, double length = 1.0);
    // A clip that does not loop, of the source's value tracks from `from` to `to` (s), with
    // interpolated keys at both ends; at least 0.02 s long.
    [[nodiscard]] static std::shared_ptr<engine::anim::Animation> slice(const engine::anim::Animation& source,
                                                                       double from, double to);
    [[nodiscard]] static JumpMarks jump_marks(const engine::anim::Animation& clip);
    // m/s of the planted foot sliding back, from the feet's heights and depths at 49 evenly
    // spaced samples of the cycle (skeleton space); 0 when fewer than 4 intervals tell.
    [[nodiscard]] static double planted_foot_speed(std::span<const glm::vec3> left, std::span<const glm::vec3> right,
                                                   double length);

private:
    void measure(engine::anim::AnimationPlayer& anim, engine::Skeleton3D& skeleton, std::string_view clip);
    void add_cycle(engine::anim::AnimationPlayer& anim, std::string_view source, std::string_view target,
                   std::string_view body_path);
    void slice_jump(engine::anim::AnimationPlayer& anim);
    void build_tree(engine::anim::AnimationPlayer& anim);
    [[nodiscard]] std::string body_path(const engine::anim::AnimationPlayer& anim) const;

    engine::ObjectRef<Player> player_;
    engine::ObjectRef<engine::anim::AnimationTree> tree_;
    engine::ObjectRef<engine::anim::AnimationPlayer> anim_;
    std::map<std::string, double, std::less<>> natural_;
    std::map<std::string, double, std::less<>> cycle_time_;
    GaitSpeeds speeds_;
    double speed_ = 0.0;
    double air_ = 0.0;
    bool engaged_ = false;
    bool built_ = false;
    // The tree's nodes, owned by the tree (valid while `tree_` is alive).
    engine::anim::BlendSpace1D* cycle_ = nullptr;
    engine::anim::BlendTimeScale* cadence_ = nullptr;
    engine::anim::Blend2* move_ = nullptr;
    engine::anim::Blend2* air_blend_ = nullptr;
    engine::anim::BlendClip* action_ = nullptr;
    engine::anim::BlendTimeScale* action_speed_ = nullptr;
    engine::anim::BlendOneShot* shot_ = nullptr;
    BodyDrive drive_;
};

}  // namespace game
