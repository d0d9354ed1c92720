/*
 * Holds a finished stereo recording and turns it into the bytes of a WAV file. The two put
 * functions write numbers low byte first, wav_bytes builds the header and samples with them, and
 * save_wav passes the result to the atomic file writer.
 */
#include "engine/audio/audio_recording.h"

#include <utility>

#include "engine/io/atomic_file.h"

namespace engine::audio {
namespace {

void put_u16(std::string& out, std::uint16_t v) {
    // Shifting and masking gives the same order on any machine: 0x1234 goes out as 34 12.
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

AudioRecording::AudioRecording(std::vector<std::int16_t> samples, int rate, std::uint64_t dropped_frames)
    : samples_(std::move(samples)), rate_(rate), dropped_(dropped_frames) {
    // A last sample without its partner is dropped: 5 samples become 4, which is 2 whole frames.
    if (samples_.size() % 2 != 0) samples_.pop_back();
}

double AudioRecording::length_seconds() const {
    return rate_ > 0 ? static_cast<double>(frames()) / rate_ : 0.0;
}

std::string AudioRecording::wav_bytes() const {
    constexpr std::uint16_t BITS = 16;
    const auto data_bytes = static_cast<std::uint32_t>(samples_.size() * sizeof(std::int16_t));
    const auto block_align = static_cast<std::uint16_t>(channels() * BITS / 8);
    std::string out;
    out.reserve(44 + data_bytes);
    out.append("RIFF");
    // Counts what follows this field: the 44-byte header less its first 8 bytes, plus the samples.
    put_u32(out, 36 + data_bytes);
    out.append("WAVEfmt ");
    put_u32(out, 16);  // size of the format chunk
    put_u16(out, 1);   // integer PCM
    put_u16(out, static_cast<std::uint16_t>(channels()));
    put_u32(out, static_cast<std::uint32_t>(rate_));
    // Bytes per second: 48000 frames of 4 bytes make 192000.
    put_u32(out, static_cast<std::uint32_t>(rate_) * block_align);
    put_u16(out, block_align);
    put_u16(out, BITS);
    out.append("data");
    put_u32(out, data_bytes);
    for (const std::int16_t s : samples_) put_u16(out, static_cast<std::uint16_t>(s));
    return out;
}

bool AudioRecording::save_wav(const std::filesystem::path& path) const {
    return io::write_file_atomic(path, wav_bytes(), "AudioRecording");
}

}  // namespace engine::audio
