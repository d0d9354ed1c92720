#pragma once
// Engine-internal: the SDL audio device, 48 kHz stereo float, whose callback runs the mixer.

#include <cstdint>

#include "engine/audio/mixer.h"

namespace engine::audio::detail {

class SdlAudioDevice {
public:
    SdlAudioDevice() = default;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
    ~SdlAudioDevice() { close(); }

    // False, with a warning, when SDL has no device to give; the game then runs silent.
    bool open(Mixer& mixer, int buffer_frames);
    void close();
    [[nodiscard]] bool is_open() const { return device_ != 0; }
    // Keeps the callback out while the main thread mixes by itself.
    void lock();
    void unlock();

private:
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
};

}  // namespace engine::audio::detail
