#pragma once
// Engine-internal: the mixer that runs in the audio callback (or offline on the main thread).
// It owns its copy of the parameters and each voice's playback state; it never allocates and
// never waits on a lock.

#include <array>
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/audio/mixer_state.h"

namespace engine::audio::detail {

class Mixer {
public:
    explicit Mixer(MixerShared& shared) : shared_(shared) { bus_gains_.fill(-1.0f); }

    // Fills `frames` stereo frames, interleaved L R, −1..1.
    void render(float* out, int frames);
    // Takes the parameters as they are now and forgets every voice's progress (the server
    // was cleared). Main thread, with the device's callback kept out.
    void reset();

private:
    struct VoiceRuntime {
        std::uint32_t serial = 0;
        bool done = true;
        double position = 0.0;          // clip frames, fractional
        glm::vec2 gains{0.0f};          // gains reached at the end of the last block
        bool fresh = true;              // first block: no ramp from the previous sound
        glm::vec2 previous{0.0f};       // generator: the two frames around the read point
        glm::vec2 next{0.0f};
        double generator_phase = 0.0;   // generator: read point between previous and next
        std::uint64_t generator_frames = 0;  // generator: frames taken so far
    };
    struct Spatial {
        glm::vec2 gains{0.0f};
        float doppler = 1.0f;
    };

    void sync();
    void mix_block(float* out, int frames);
    void mix_voice(int index, int frames);
    void render_clip(const VoiceParams& p, VoiceRuntime& r, float* dst, int frames, double step,
                     glm::vec2 gain, glm::vec2 gain_step);
    void render_generator(const VoiceParams& p, VoiceRuntime& r, float* dst, int frames, double step,
                          glm::vec2 gain, glm::vec2 gain_step);
    void finish_buses(float* out, int frames);
    void record(const float* samples, int frames);
    [[nodiscard]] Spatial spatial(const VoiceParams& p) const;

    MixerShared& shared_;
    MixParams params_{};
    std::uint64_t copied_revision_ = 0;
    std::array<VoiceRuntime, MAX_VOICES> runtime_{};
    std::array<float, MAX_BUSES> bus_gains_{};  // reached at the end of the last block; −1: none yet
    std::array<std::array<float, MAX_BLOCK_FRAMES * 2>, MAX_BUSES> buffers_{};
};

}  // namespace engine::audio::detail
