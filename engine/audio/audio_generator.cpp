/*
 * Passes stereo frames into a ring buffer whose size is fixed at construction from the requested
 * duration and rate.
 */
#include "engine/audio/audio_generator.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {
namespace {

// Used for both the stored rate and the ring's size, so the two agree: a rate of 500 becomes 1000,
// and 0.5 s then gives 500 frames.
int valid_rate(int rate) { return std::clamp(rate, 1000, 192000); }

size_t frames_for(const AudioGeneratorSettings& s) {
    const double seconds = std::clamp(static_cast<double>(s.buffer_seconds), 0.01, 30.0);
    // The small margin keeps 0.1 s at 48 kHz at 4800 frames despite float rounding.
    return static_cast<size_t>(std::ceil(seconds * valid_rate(s.rate) - 1e-3));
}

}  // namespace

AudioGenerator::AudioGenerator(const AudioGeneratorSettings& settings)
    : rate_(valid_rate(settings.rate)), ring_(frames_for(settings)) {}

std::shared_ptr<AudioGenerator> AudioGenerator::make(const AudioGeneratorSettings& settings) {
    return std::make_shared<AudioGenerator>(settings);
}

bool AudioGenerator::push_frame(glm::vec2 frame) { return ring_.push(&frame, 1) == 1; }

size_t AudioGenerator::push_frames(std::span<const glm::vec2> frames) {
    return ring_.push(frames.data(), frames.size());
}

}  // namespace engine::audio
