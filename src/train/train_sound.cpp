#include "src/train/train_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace game {

namespace {

// One tone: the odd harmonics of `hz` at 1/k of the fundamental's level, faded at both ends.
void add_tone(std::vector<int16_t>& out, double hz) {
    const int count = static_cast<int>(TrainSound::HORN_TONE * TrainSound::HORN_RATE);
    const int fade = static_cast<int>(TrainSound::HORN_FADE * TrainSound::HORN_RATE);
    const auto wave = [hz](double t) {
        double v = 0.0;
        for (int h = 0; h < TrainSound::HORN_HARMONICS; ++h) {
            const int k = 2 * h + 1;
            v += std::sin(2.0 * std::numbers::pi * hz * k * t) / k;
        }
        return v;
    };
    // The partial sum's own peak over a period, so that the tone peaks at HORN_LEVEL.
    double norm = 1e-9;
    const int period = static_cast<int>(TrainSound::HORN_RATE / hz) + 1;
    for (int i = 0; i < period; ++i) norm = std::max(norm, std::abs(wave(static_cast<double>(i) / TrainSound::HORN_RATE)));
    for (int i = 0; i < count; ++i) {
        const double v = wave(static_cast<double>(i) / TrainSound::HORN_RATE);
        const double envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(count - 1 - i) / fade});
        const double s = v / norm * TrainSound::HORN_LEVEL * envelope;
        out.push_back(static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0)));
    }
}

}  // namespace

std::shared_ptr<const engine::audio::AudioClip> TrainSound::horn_stream() {
    static const std::shared_ptr<const engine::audio::AudioClip> horn = [] {
        std::vector<int16_t> samples;
        samples.reserve(static_cast<size_t>(2.0 * HORN_TONE * HORN_RATE));
        add_tone(samples, HORN_LOW);
        add_tone(samples, HORN_HIGH);
        engine::audio::AudioClipSettings settings;
        settings.rate = HORN_RATE;
        return engine::audio::AudioClip::from_pcm16(std::move(samples), settings);
    }();
    return horn;
}

}  // namespace game
