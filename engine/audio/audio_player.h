#pragma once
// A sound source without a place: menus, the distant traffic murmur, rain on the roof. It
// plays a clip or a generated stream on a bus; several plays may overlap up to its polyphony.
// Main thread only. Moving the object keeps the sound; destroying it stops the sound.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_generator.h"

namespace engine::audio {

struct PlayerId {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
};

struct AudioPlayerSettings {
    std::string bus = "Master";  // a bus that does not exist plays on "Master"
    float volume_db = 0.0f;      // dB
    float pitch = 1.0f;          // playback speed factor (1 = as recorded)
    bool loop = false;           // clips: the loop region plays again and again
    int max_polyphony = 1;       // sounds at once, 1..8; a play beyond it restarts the oldest
};

class AudioPlayer {
public:
    explicit AudioPlayer(const AudioPlayerSettings& settings = {});
    ~AudioPlayer();
    AudioPlayer(AudioPlayer&& other) noexcept;
    AudioPlayer& operator=(AudioPlayer&& other) noexcept;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // The stream: a clip or a generator (setting one drops the other). A stream change
    // stops what was playing.
    void set_clip(std::shared_ptr<const AudioClip> clip);
    void set_generator(std::shared_ptr<AudioGenerator> generator);
    [[nodiscard]] bool has_stream() const;

    void set_bus(std::string_view bus);
    // The bus it plays on: "Master" when the name it was given is no bus.
    [[nodiscard]] std::string bus() const;
    void set_volume_db(float db);
    [[nodiscard]] float volume_db() const;
    void set_pitch(float pitch);
    [[nodiscard]] float pitch() const;
    void set_loop(bool loop);
    [[nodiscard]] bool loop() const;
    void set_max_polyphony(int count);
    [[nodiscard]] int max_polyphony() const;

    // Starts the stream at `from_seconds` (a generator always plays what comes next).
    // Without a stream nothing plays.
    void play(float from_seconds = 0.0f);
    void stop();
    // True from play() until stop() or the end of a clip that does not loop.
    [[nodiscard]] bool is_playing() const;
    // s into the newest sound, as far as the mixer has got.
    [[nodiscard]] float playback_position() const;

protected:
    AudioPlayer(const AudioPlayerSettings& settings, bool positional);
    PlayerId id_;
};

}  // namespace engine::audio
