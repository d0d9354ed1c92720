#pragma once
// Helpers shared by the audio tests: signals to play and levels to measure.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine::audio::testing {

// A looping clip that holds one constant value: whatever the resampling, it plays `level`.
inline std::shared_ptr<const AudioClip> constant_clip(float level, int rate = 22050, int frames = 2205) {
    const auto sample = static_cast<std::int16_t>(std::lround(level * 32767.0f));
    return AudioClip::from_pcm16(std::vector<std::int16_t>(static_cast<size_t>(frames), sample),
                                 AudioClipSettings{1, rate, 0, 0});
}

// RMS of one channel (0 left, 1 right) of interleaved stereo, from frame `skip` on.
inline double rms(std::span<const float> stereo, int channel, size_t skip = 0) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = skip * 2 + static_cast<size_t>(channel); i < stereo.size(); i += 2, ++n) sum += stereo[i] * stereo[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

struct WavFile {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;
};

// Reads back the canonical 44-byte-header files the recorder writes; channels 0 when not one.
inline WavFile read_wav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WavFile wav;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0) {
        return wav;
    }
    const auto u16 = [&](size_t at) {
        return static_cast<int>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const auto u32 = [&](size_t at) { return static_cast<size_t>(u16(at)) | static_cast<size_t>(u16(at + 2)) << 16; };
    wav.channels = u16(22);
    wav.rate = static_cast<int>(u32(24));
    wav.bits = u16(34);
    const size_t count = std::min(u32(40), bytes.size() - 44) / 2;
    for (size_t i = 0; i < count; ++i) wav.samples.push_back(static_cast<std::int16_t>(u16(44 + i * 2)));
    return wav;
}

inline double rms(const std::vector<std::int16_t>& samples) {
    double sum = 0.0;
    for (const std::int16_t s : samples) sum += (s / 32768.0) * (s / 32768.0);
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace engine::audio::testing
