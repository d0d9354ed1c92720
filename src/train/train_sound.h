#pragma once
// TrainSound: the trains' sounds, made in memory since no recording exists: a rolling loop with
// rail-joint knocks, a two-tone horn (also the horn of the guided lines' blockage watch), a
// three-note arrival chime and the level-crossing bell. 16-bit signed mono at 22050 Hz, each
// real sample clamped to ±1 and scaled by 32000. Each sound is made on its first use and shared
// until `clear` (the train network clears them when it leaves the scene). Main thread.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {
class AudioClip;
}

namespace game {

class TrainSound {
public:
    static constexpr int RATE = 22050;                // Hz
    static constexpr double FULL_SCALE = 32000.0;     // stored value of a real sample of 1
    static constexpr int VOICES = 2;                  // rolling voices
    static constexpr double RANGE = 220.0;            // m: audible range of the rolling voices
    static constexpr double UPDATE = 0.3;             // s between two choices of the voiced trains
    static constexpr double HORN_RANGE = 300.0;       // m: a horn farther from the listener is not played
    static constexpr double WHISTLE_AHEAD = 150.0;    // m: a level crossing this close ahead is whistled
    static constexpr double CHIME_RANGE = 40.0;       // m: audible range of the platform chime
    static constexpr double PLATFORM_REACH = 6.0;     // m from a platform outline or the train: on the platform
    static constexpr double HORN_TONE = 0.25;         // s of each horn tone
    static constexpr double HORN_TAIL = 0.1;          // s the second tone fades out over, after both tones
    static constexpr double ROLLING_LENGTH = 2.0;     // s, looping
    static constexpr int ROLLING_BLEND = 300;         // samples the loop's end is blended over
    static constexpr double CHIME_LENGTH = 2.2;       // s
    static constexpr double BELL_LENGTH = 0.5;        // s, looping: two strikes a second

    // Empties the shared sounds.
    static void clear();
    // The shared sounds, each made on its first call.
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> rolling_stream();
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> horn_stream();
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> chime_stream();
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> bell_stream();

    // The samples behind them, made afresh.
    [[nodiscard]] static std::vector<int16_t> rolling_samples();
    [[nodiscard]] static std::vector<int16_t> horn_samples();
    [[nodiscard]] static std::vector<int16_t> chime_samples();
    [[nodiscard]] static std::vector<int16_t> bell_samples();
};

}  // namespace game
