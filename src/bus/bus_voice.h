#pragma once
// BusVoice: one engine voice of the bus network, "BusVoice%d" under it: a positional player on
// the vehicles' sound bus that the network gives to one of the nearest running buses, places
// above it and tunes to its speed every step.

#include <memory>
#include <string>

#include "engine/scene3d/node3d.h"

namespace engine::audio {
class AudioClip;
class AudioPlayer3D;
}  // namespace engine::audio

namespace game {

class BusVoice : public engine::Node3D {
public:
    BusVoice(std::string name, float range, float unit);
    ~BusVoice() override;

    // Loops `clip` from its start.
    void play(std::shared_ptr<const engine::audio::AudioClip> clip);
    void stop();
    // Places the voice and tunes it (playback rate factor, dB).
    void tune(glm::vec3 at, float pitch, float volume_db);
    [[nodiscard]] const engine::audio::AudioPlayer3D& player() const { return *player_; }

private:
    std::unique_ptr<engine::audio::AudioPlayer3D> player_;
};

}  // namespace game
