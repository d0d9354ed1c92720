#pragma once
// A sound held in memory as 16-bit PCM, mono or stereo, at any sample rate (the mixer
// resamples it). Immutable once made and shared between players.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {

struct AudioClipSettings {
    int channels = 1;           // 1 (mono) or 2 (stereo, samples interleaved L R)
    int rate = 48000;           // samples per second per channel
    std::int64_t loop_begin = 0;  // frames: where a looping player jumps back to
    std::int64_t loop_end = 0;    // frames: where it jumps back from; 0 = the clip's end
};

class AudioClip {
public:
    // Null, with a warning, for a channel count other than 1 or 2, a rate of 0 or less, or
    // samples that are not whole frames. A loop region outside the clip becomes the whole clip.
    [[nodiscard]] static std::shared_ptr<const AudioClip> from_pcm16(std::vector<std::int16_t> samples,
                                                                     const AudioClipSettings& settings);

    [[nodiscard]] int channels() const { return channels_; }
    [[nodiscard]] int rate() const { return rate_; }
    [[nodiscard]] std::int64_t frames() const { return frames_; }
    [[nodiscard]] double length_seconds() const { return static_cast<double>(frames_) / rate_; }
    [[nodiscard]] std::int64_t loop_begin() const { return loop_begin_; }
    [[nodiscard]] std::int64_t loop_end() const { return loop_end_; }
    [[nodiscard]] const std::int16_t* samples() const { return samples_.data(); }

private:
    AudioClip() = default;

    std::vector<std::int16_t> samples_;
    int channels_ = 1;
    int rate_ = 48000;
    std::int64_t frames_ = 0;
    std::int64_t loop_begin_ = 0;
    std::int64_t loop_end_ = 0;
};

}  // namespace engine::audio
