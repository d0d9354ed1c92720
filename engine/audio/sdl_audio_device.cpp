/*
 * Opens the default SDL output and lets its callback pull frames from the mixer. open starts the
 * audio subsystem, then the device, and undoes the first if the second fails; close goes the other
 * way. Device id 0 means closed, which turns lock and unlock into no-ops.
 */
#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace engine::audio::detail {
namespace {

void SDLCALL fill(void* userdata, Uint8* stream, int length) {
    auto* mixer = static_cast<Mixer*>(userdata);
    // SDL gives the length in bytes, 8 per stereo float frame: 4096 bytes are 512 frames.
    const int frames = length / static_cast<int>(2 * sizeof(float));
    mixer->render(reinterpret_cast<float*>(stream), frames);
}

void warn(const std::string& what) {
    log::warning("AudioServer", what + " (" + SDL_GetError() + "), le jeu reste muet");
}

}  // namespace

bool SdlAudioDevice::open(Mixer& mixer, int buffer_frames) {
    // A second call keeps the device and the mixer it already has.
    if (device_ != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        warn("pilote audio indisponible");
        return false;
    }
    subsystem_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = MIX_RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(std::clamp(buffer_frames, 64, 8192));
    wanted.callback = fill;
    wanted.userdata = &mixer;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants, so the mixer always
    // sees 48 kHz stereo float.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        warn("périphérique audio impossible à ouvrir");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    // SDL opens devices paused; the callback starts running from here, so the mixer must outlive
    // the device.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::close() {
    // Closing the device ends the callback before the subsystem goes.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

void SdlAudioDevice::lock() {
    if (device_ != 0) SDL_LockAudioDevice(device_);
}

void SdlAudioDevice::unlock() {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

}  // namespace engine::audio::detail
