#pragma once
// Engine-internal: what the main thread hands the mixer, and what the mixer reports back.
//
// The main thread writes `params` under `mutex` and bumps `revision`. The mixer, at the start
// of each block, only *tries* the lock: when it gets it, it copies the parameters (a fixed
// size copy, no allocation); when it does not, it mixes the block with its previous copy.
// So the audio thread never waits on the game. Streams are handed as raw pointers; the main
// thread keeps them alive until `synced_revision` shows the mixer has let go of them.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include <glm/vec3.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_generator.h"
#include "engine/audio/spatial_audio.h"
#include "engine/audio/spsc_ring.h"

namespace engine::audio::detail {

inline constexpr int MIX_RATE = 48000;
inline constexpr int MAX_BLOCK_FRAMES = 512;
inline constexpr int MAX_BUSES = 32;
inline constexpr int MAX_VOICES = 128;
inline constexpr float RECORD_RING_SECONDS = 4.0f;

struct VoiceParams {
    bool active = false;
    std::uint32_t serial = 0;  // changes at every (re)start; the mixer then starts over
    const AudioClip* clip = nullptr;
    AudioGenerator* generator = nullptr;
    int bus = 0;
    float gain = 1.0f;   // linear, from the player's volume
    float pitch = 1.0f;  // playback speed factor
    bool loop = false;
    double start_frame = 0.0;  // in the clip's own frames

    bool positional = false;
    glm::vec3 position{0.0f};  // m
    glm::vec3 velocity{0.0f};  // m/s
    float unit_size = 1.0f;    // m
    float max_distance = 0.0f; // m, 0 = no limit
    float max_gain = 1.0f;     // linear cap near the source
    Attenuation model = Attenuation::inverse;
    bool doppler = false;
};

struct BusParams {
    bool used = false;
    int parent = -1;  // −1 only for "Master"
    float gain = 1.0f;
    bool mute = false;
};

struct ListenerParams {
    glm::vec3 position{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};
};

struct MixParams {
    std::array<VoiceParams, MAX_VOICES> voices{};
    std::array<BusParams, MAX_BUSES> buses{};
    ListenerParams listener;
    int record_bus = -1;
};

struct MixerShared {
    std::mutex mutex;
    MixParams params;             // guarded by mutex
    std::uint64_t revision = 1;   // guarded by mutex
    std::atomic<std::uint64_t> synced_revision{0};

    // Reports of the mixer, read by the main thread without the lock.
    std::array<std::atomic<std::uint32_t>, MAX_VOICES> finished_serial{};
    std::array<std::atomic<std::uint32_t>, MAX_VOICES> position_serial{};
    std::array<std::atomic<float>, MAX_VOICES> position_seconds{};
    SpscRing<float> recorded{static_cast<size_t>(RECORD_RING_SECONDS * MIX_RATE) * 2};
    std::atomic<std::uint64_t> recorded_dropped{0};  // frames lost because nobody drained
};

}  // namespace engine::audio::detail
