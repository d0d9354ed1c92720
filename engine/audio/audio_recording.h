#pragma once
// What a bus played while it was recorded: 16-bit PCM, stereo, at the mixer's rate.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::audio {

class AudioRecording {
public:
    AudioRecording() = default;
    AudioRecording(std::vector<std::int16_t> samples, int rate, std::uint64_t dropped_frames);

    [[nodiscard]] int rate() const { return rate_; }
    [[nodiscard]] int channels() const { return 2; }
    [[nodiscard]] size_t frames() const { return samples_.size() / 2; }
    [[nodiscard]] double length_seconds() const;
    // Interleaved L R.
    [[nodiscard]] const std::vector<std::int16_t>& samples() const { return samples_; }
    // Frames lost because the recording was not collected in time (AudioServer::update).
    [[nodiscard]] std::uint64_t dropped_frames() const { return dropped_; }

    // The whole file: a RIFF/WAVE header and the samples, little-endian.
    [[nodiscard]] std::string wav_bytes() const;
    // Written atomically; false with a warning when the file cannot be written.
    [[nodiscard]] bool save_wav(const std::filesystem::path& path) const;

private:
    std::vector<std::int16_t> samples_;
    int rate_ = 48000;
    std::uint64_t dropped_ = 0;
};

}  // namespace engine::audio
