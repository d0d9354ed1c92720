#pragma once
// A sound the game computes as it plays (engine notes, synthesised tones): the main thread
// pushes stereo frames, the mixer takes them as it needs them. Frames the mixer wants when
// none are left play as silence.

#include <cstddef>
#include <memory>
#include <span>

#include <glm/vec2.hpp>

#include "engine/audio/spsc_ring.h"

namespace engine::audio {

struct AudioGeneratorSettings {
    int rate = 48000;             // frames per second of the pushed sound
    float buffer_seconds = 0.5f;  // s of sound the buffer holds ahead of the mixer
};

class AudioGenerator {
public:
    explicit AudioGenerator(const AudioGeneratorSettings& settings = {});
    [[nodiscard]] static std::shared_ptr<AudioGenerator> make(const AudioGeneratorSettings& settings = {});

    // Main thread. A frame is (left, right), each −1..1. False when the buffer is full.
    bool push_frame(glm::vec2 frame);
    // Returns how many frames went in.
    size_t push_frames(std::span<const glm::vec2> frames);
    // Room left in the buffer, in frames.
    [[nodiscard]] size_t frames_available() const { return ring_.free_space(); }
    [[nodiscard]] size_t buffered_frames() const { return ring_.size(); }
    [[nodiscard]] size_t capacity_frames() const { return ring_.capacity(); }
    [[nodiscard]] int rate() const { return rate_; }

    // Mixer side (the audio thread, or the offline mix).
    size_t pop(glm::vec2* out, size_t count) { return ring_.pop(out, count); }

private:
    int rate_;
    detail::SpscRing<glm::vec2> ring_;
};

}  // namespace engine::audio
