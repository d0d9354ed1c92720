#pragma once
// LadderEffects: what the player sees and hears around a quay ladder: the camera swings to a
// three-quarter view of the wall while climbing and back after, each rung clanks (a metal
// sound generated once for the run), the water line splashes as the feet cross it, and the
// body drips for a few seconds after leaving the water. The node "LadderEffects" under the
// player's ladder node, driven by its signals.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/object.h"

namespace engine::audio {
class AudioClip;
class AudioPlayer3D;
}  // namespace engine::audio

namespace game {

class BurstParticles;
class Player;
class PlayerLadder;

class LadderEffects : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "LadderEffects";
    static constexpr float CAMERA_YAW = 0.85f;    // rad, pivot yaw while climbing
    static constexpr float CAMERA_ARM = 6.8f;     // m, arm length while climbing
    static constexpr double CAMERA_TIME = 0.8;    // s
    static constexpr double DRIP_TIME = 4.0;      // s
    static constexpr int CLANK_RATE = 22050;      // Hz
    static constexpr int CLANK_SAMPLES = 2425;    // 0.11 s

    LadderEffects();
    ~LadderEffects() override;

    static LadderEffects* attach(PlayerLadder& ladder);
    // A clank of the given strength (0..1) at the player.
    void clank(float strength);
    // The clank's samples (mono, 16-bit), made on first use and kept for the run.
    [[nodiscard]] static const std::shared_ptr<const engine::audio::AudioClip>& clank_stream();
    [[nodiscard]] static std::vector<std::int16_t> clank_samples();
    [[nodiscard]] static float clank_volume_db(float strength);
    // The drips, once made.
    [[nodiscard]] BurstParticles* drips() const;
    [[nodiscard]] bool camera_blending() const { return blend_time_ >= 0.0; }
    [[nodiscard]] int clanks() const { return clanks_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void swing_to(float yaw, float length);
    void start_drips();
    void stop_drips();

    Player* player_ = nullptr;                     // the ladder node's player, which owns this node
    std::unique_ptr<engine::audio::AudioPlayer3D> sound_;
    engine::ObjectRef<BurstParticles> drips_;      // a child of the player once made
    float arm_before_ = 5.0f;                      // m
    float from_yaw_ = 0.0f, to_yaw_ = 0.0f;        // rad
    float from_arm_ = 0.0f, to_arm_ = 0.0f;        // m
    double blend_time_ = -1.0;                     // s into the running blend; negative: none
    double drip_left_ = 0.0;                       // s
    uint64_t draws_ = 0;                           // pitch draws so far
    int clanks_ = 0;
};

}  // namespace game
