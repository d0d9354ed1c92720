#pragma once
// A sound source with a place in the world: its level falls with distance from the listener
// by its attenuation model, it is balanced left and right by where it stands, and with
// Doppler on its pitch follows how fast it and the listener close in.

#include <glm/vec3.hpp>

#include "engine/audio/audio_player.h"
#include "engine/audio/spatial_audio.h"

namespace engine::audio {

struct AudioPlayer3DSettings {
    AudioPlayerSettings player;
    float unit_size = 1.0f;      // m: distance at which the sound plays at its own volume
    float max_distance = 0.0f;   // m: silent beyond; 0 = heard at any distance
    float max_db = 3.0f;         // dB: cap on what the attenuation adds close to the source
    Attenuation attenuation = Attenuation::inverse;
    bool doppler = false;        // pitch follows the velocities given to it and the listener
};

class AudioPlayer3D : public AudioPlayer {
public:
    explicit AudioPlayer3D(const AudioPlayer3DSettings& settings = {});

    void set_position(glm::vec3 position);  // m, world
    [[nodiscard]] glm::vec3 position() const;
    void set_velocity(glm::vec3 velocity);  // m/s, world; used by Doppler
    [[nodiscard]] glm::vec3 velocity() const;
    void set_unit_size(float metres);
    [[nodiscard]] float unit_size() const;
    void set_max_distance(float metres);
    [[nodiscard]] float max_distance() const;
    void set_max_db(float db);
    void set_attenuation(Attenuation model);
    [[nodiscard]] Attenuation attenuation() const;
    void set_doppler(bool on);
    [[nodiscard]] bool doppler() const;
};

}  // namespace engine::audio
