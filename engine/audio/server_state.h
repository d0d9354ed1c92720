#pragma once
// Engine-internal: the audio server's main-thread state, shared by its source files.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_player.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sdl_audio_device.h"

namespace engine::audio::detail {

inline constexpr int MAX_POLYPHONY = 8;

struct BusRecord {
    std::string name;
    int parent = -1;
    float volume_db = 0.0f;
    bool mute = false;
};

struct PlayerRecord {
    bool alive = false;
    std::uint32_t generation = 0;
    bool positional = false;
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<AudioGenerator> generator;
    std::string bus_name = "Master";
    int bus = 0;
    float volume_db = 0.0f;
    float pitch = 1.0f;
    bool loop = false;
    int max_polyphony = 1;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float unit_size = 1.0f;
    float max_distance = 0.0f;
    float max_db = 3.0f;
    Attenuation model = Attenuation::inverse;
    bool doppler = false;
    std::array<int, MAX_POLYPHONY> voices{};  // oldest first
    int voice_count = 0;
};

// A stream the mixer may still be reading, kept until it has synced past `revision`.
struct Retired {
    std::shared_ptr<const void> stream;
    std::uint64_t revision = 0;
};

struct ServerState {
    MixerShared shared;
    Mixer mixer{shared};
    SdlAudioDevice device;

    std::vector<BusRecord> buses;
    std::vector<PlayerRecord> players;
    std::vector<std::uint32_t> free_players;
    std::array<int, MAX_VOICES> voice_owner{};  // player index, −1 for a free voice
    std::uint32_t next_serial = 1;
    std::vector<Retired> retired;
    bool voices_exhausted_warned = false;

    bool recording = false;
    std::vector<std::int16_t> recorded;
    std::uint64_t dropped_at_start = 0;

    ServerState();
};

[[nodiscard]] ServerState& server();

// Runs `edit` on the mixer's parameters under the lock and bumps the revision.
template <typename Edit>
void edit_params(Edit&& edit) {
    ServerState& s = server();
    std::lock_guard lock(s.shared.mutex);
    edit(s.shared.params);
    ++s.shared.revision;
}

// Keeps a stream alive until the mixer has let go of it.
void retire(std::shared_ptr<const void> stream);
// Frees retired streams, voices that reached their end, and collects recorded frames.
void collect();
void drain_recording();

// Player side, used by AudioPlayer.
[[nodiscard]] PlayerId create_player(bool positional);
void destroy_player(PlayerId id);
[[nodiscard]] PlayerRecord* find_player(PlayerId id);
// Pushes the record's parameters to every voice it plays on.
void refresh_voices(const PlayerRecord& player);
void play_player(PlayerId id, float from_seconds);
void stop_player(PlayerId id);
[[nodiscard]] bool player_playing(PlayerId id);
[[nodiscard]] float player_position(PlayerId id);
// After a bus was added: players naming it move to it.
void rebind_players();
// Forgets every player (their handles go stale) and voice.
void reset_players();
[[nodiscard]] int resolve_bus(const std::string& name);

// Applies `change` to a player's record and hands the result to its voices.
template <typename Change>
void change_player(PlayerId id, Change&& change) {
    PlayerRecord* p = find_player(id);
    if (!p) return;
    change(*p);
    refresh_voices(*p);
}

template <typename Read, typename T>
T read_player(PlayerId id, Read&& read, T fallback) {
    const PlayerRecord* p = find_player(id);
    return p ? read(*p) : fallback;
}

}  // namespace engine::audio::detail
