/*
 * Synthesises a horn from sine waves, and offers it as samples, as bytes and as a clip; the last
 * two both start from the samples, so the three forms agree.
 */
#include "src/traffic/traffic_sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/audio_clip.h"

namespace game {

std::vector<int16_t> TrafficSound::horn_samples() {
    // 22050 × 0.45 is 9922.5, cut to 9922 samples.
    const auto n = static_cast<int>(RATE * DURATION);
    std::vector<int16_t> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        double raw = 0.0;
        for (const double f : NOTES) {
            // Odd harmonics weighted 1/h are the first terms of a square wave's Fourier series.
            for (const int h : {1, 3, 5, 7}) raw += std::sin(2.0 * std::numbers::pi * f * h * t) / h;
        }
        // Ramps at both ends avoid clicks: the factor is 0.5 at t = 0.01 and again at t = 0.425.
        const double envelope = std::min(t / RISE, 1.0) * std::min((DURATION - t) / FALL, 1.0);
        // Clamping before scaling bounds the value to ±30000, which fits int16_t.
        const double v = std::clamp(raw * GAIN * envelope, -1.0, 1.0) * FULL_SCALE;
        out[static_cast<size_t>(i)] = static_cast<int16_t>(std::trunc(v));
    }
    return out;
}

std::vector<uint8_t> TrafficSound::horn_bytes() {
    const std::vector<int16_t> samples = horn_samples();
    std::vector<uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (const int16_t s : samples) {
        const auto u = static_cast<uint16_t>(s);
        bytes.push_back(static_cast<uint8_t>(u & 0xFFU));
        bytes.push_back(static_cast<uint8_t>(u >> 8U));
    }
    return bytes;
}

std::shared_ptr<const engine::audio::AudioClip> TrafficSound::horn() {
    static const std::shared_ptr<const engine::audio::AudioClip> clip =
        engine::audio::AudioClip::from_pcm16(horn_samples(), {.channels = 1, .rate = RATE, .loop_begin = 0, .loop_end = 0});
    return clip;
}

}  // namespace game
