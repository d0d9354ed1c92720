#pragma once
// TrafficSound: the car horn the traffic sounds when the player holds a car up, made once per
// run from two square-like notes: 16-bit PCM, one channel, 22050 samples per second, not looped.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {
class AudioClip;
}

namespace game {

class TrafficSound {
public:
    static constexpr int RATE = 22050;                        // samples per second
    static constexpr double DURATION = 0.45;                  // s
    static constexpr std::array<double, 2> NOTES = {420.0, 525.0};  // Hz
    static constexpr double RISE = 0.02;                      // s
    static constexpr double FALL = 0.05;                      // s
    static constexpr double GAIN = 0.28;
    static constexpr double FULL_SCALE = 30000.0;

    // The samples of the horn, RATE × DURATION of them (whole part).
    [[nodiscard]] static std::vector<int16_t> horn_samples();
    // The same as little-endian bytes, two per sample.
    [[nodiscard]] static std::vector<uint8_t> horn_bytes();
    // The shared horn sound, built on the first call.
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> horn();
};

}  // namespace game
