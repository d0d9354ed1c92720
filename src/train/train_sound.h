#pragma once
// TrainSound: the sounds the guided vehicles make themselves. For now the horn: two tones, 370 Hz
// then 466 Hz, each made of its odd harmonics (a reedy, square-like note), with short fades so
// that neither end clicks. Made once, on first use, and shared by every player.

#include <memory>

namespace engine::audio {
class AudioClip;
}

namespace game {

class TrainSound {
public:
    static constexpr double HORN_LOW = 370.0;     // Hz, the first tone
    static constexpr double HORN_HIGH = 466.0;    // Hz, the second
    static constexpr double HORN_TONE = 0.45;     // s of each tone
    static constexpr double HORN_FADE = 0.02;     // s of fade in and out of each tone
    static constexpr int HORN_HARMONICS = 4;      // odd harmonics 1, 3, 5, 7
    static constexpr int HORN_RATE = 48000;       // samples per second
    static constexpr double HORN_LEVEL = 0.6;     // peak, of full scale

    // The two-tone horn, mono.
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> horn_stream();
};

}  // namespace game
