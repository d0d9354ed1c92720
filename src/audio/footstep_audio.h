#pragma once
// FootstepAudio: the footstep voices of a character (the player's child "FootstepAudio"). Each
// step is counted and remembered; the samples per surface class and gait come with the sound
// area's footstep bank, which this node will play from.

#include <string>
#include <string_view>

#include "engine/core/node.h"

namespace game {

class FootstepAudio : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "FootstepAudio";
    static constexpr float MIN_INTENSITY = 0.2f;
    static constexpr float MAX_INTENSITY = 1.5f;

    FootstepAudio() : Node(NODE_NAME) {}

    // One step on the surface class ("asphalt", "grass" ...) with the gait ("walk", "run",
    // "land"); the intensity (clamped to 0.2 .. 1.5) is a volume factor.
    void play_step(std::string_view surface, std::string_view gait, float intensity = 1.0f);

    [[nodiscard]] int steps_played() const { return steps_played_; }
    [[nodiscard]] const std::string& last_surface() const { return last_surface_; }
    [[nodiscard]] const std::string& last_gait() const { return last_gait_; }
    [[nodiscard]] float last_intensity() const { return last_intensity_; }

private:
    int steps_played_ = 0;
    std::string last_surface_;
    std::string last_gait_;
    float last_intensity_ = 0.0f;
};

}  // namespace game
