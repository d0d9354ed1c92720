#pragma once
// BusSound: the buses' engine sound, made in memory since no recording exists: a one-second loop
// for each kind of bus, diesel ("gas") and electric, 16-bit signed mono at 22050 Hz, each real
// sample clamped to ±1 and scaled by 32000; and the rules that turn a bus's speed into the pitch
// and volume its voice plays at. Each loop is made on its first use and shared until `clear`
// (the bus network clears them when it leaves the scene). Class-level; any thread.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {
class AudioClip;
}

namespace game {

class BusSound {
public:
    static constexpr int RATE = 22050;             // Hz
    static constexpr int VOICES = 3;               // engine voices the bus network keeps
    static constexpr double RANGE = 70.0;          // m: farther buses are not voiced (and not heard)
    static constexpr double FULL_SCALE = 32000.0;  // stored value of a real sample of 1
    static constexpr int LOOP_BLEND = 200;         // samples the noise's end is blended over

    // The looping sound of the kind, made on the first call and then shared.
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> stream(bool electric);
    // The samples behind it, made afresh.
    [[nodiscard]] static std::vector<int16_t> samples(bool electric);
    // Playback rate factor (1 plays the sound as made) at `speed` m/s.
    [[nodiscard]] static double pitch_for(double speed, bool electric);
    // dB at `speed` m/s.
    [[nodiscard]] static double volume_db(double speed, bool accelerating, bool electric);
    // One-pole low-pass of seeded white noise, its end blended toward its start.
    [[nodiscard]] static std::vector<double> filtered_noise(int n, uint64_t seed, double smoothing);
    // Empties the shared sounds.
    static void clear();
};

}  // namespace game
