// The audio server's players and the voices they play on.
#include <algorithm>

#include "engine/audio/server_state.h"
#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::audio::detail {
namespace {

// Compares serials instead of reading a flag, so a report left by an earlier sound on the same
// voice does not end the new one.
bool voice_finished(const ServerState& s, int voice) {
    const std::uint32_t serial = s.shared.params.voices[static_cast<size_t>(voice)].serial;
    return s.shared.finished_serial[static_cast<size_t>(voice)].load(std::memory_order_acquire) == serial;
}

// Leaves active, serial and start_frame alone, so refresh_voices can change a sounding voice
// without restarting it; play_player sets those three itself. Decibels become linear factors here:
// 0 dB gives 1, the default max_db of 3 about 1.41.
void fill_voice(VoiceParams& v, const PlayerRecord& p) {
    v.clip = p.clip.get();
    v.generator = p.generator.get();
    v.bus = p.bus;
    v.gain = db_to_linear(p.volume_db);
    v.pitch = p.pitch;
    v.loop = p.loop;
    v.positional = p.positional;
    v.position = p.position;
    v.velocity = p.velocity;
    v.unit_size = p.unit_size;
    v.max_distance = p.max_distance;
    v.max_gain = db_to_linear(p.max_db);
    v.model = p.model;
    v.doppler = p.doppler;
}

// Shifts the later entries down, which keeps the list oldest first: {4, 7, 9} without slot 0
// becomes {7, 9}.
void remove_voice(PlayerRecord& p, int slot) {
    std::copy(p.voices.begin() + slot + 1, p.voices.begin() + p.voice_count, p.voices.begin() + slot);
    --p.voice_count;
}

// Voices whose sound reached its end go back to the pool.
void release_finished(ServerState& s, PlayerRecord& p) {
    // Goes backwards because remove_voice shifts the later entries down; a forward walk would skip
    // the one after each removal.
    for (int i = p.voice_count - 1; i >= 0; --i) {
        const int voice = p.voices[static_cast<size_t>(i)];
        if (!voice_finished(s, voice)) continue;
        s.voice_owner[static_cast<size_t>(voice)] = -1;
        remove_voice(p, i);
    }
}

void release_all_finished(ServerState& s) {
    for (PlayerRecord& p : s.players) {
        if (p.alive) release_finished(s, p);
    }
}

// Scans for a free voice first, and only when there is none reclaims the finished voices of every
// player and scans again. Returns −1 when all are still sounding, and play_player then drops the
// sound.
int take_free_voice(ServerState& s, int owner) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int v = 0; v < MAX_VOICES; ++v) {
            if (s.voice_owner[static_cast<size_t>(v)] >= 0) continue;
            s.voice_owner[static_cast<size_t>(v)] = owner;
            return v;
        }
        release_all_finished(s);
    }
    if (!s.voices_exhausted_warned) {
        log::warning("AudioServer", format("plus de %d sons à la fois, les suivants sont ignorés", MAX_VOICES));
        s.voices_exhausted_warned = true;
    }
    return -1;
}

// The voice a new play goes to: a free one while under the polyphony, else the oldest
// (a generator feeds one voice only: two would split its frames).
int voice_for_play(ServerState& s, PlayerRecord& p, int owner) {
    const int cap = p.generator ? 1 : p.max_polyphony;
    if (p.voice_count < cap) {
        const int voice = take_free_voice(s, owner);
        // voice_count is read after take_free_voice, which may have released finished voices of
        // this same player.
        if (voice >= 0) p.voices[static_cast<size_t>(p.voice_count++)] = voice;
        return voice;
    }
    // The reused voice keeps its owner and moves to the back as the newest. With a polyphony of 2
    // and voices {4, 7}, a third play takes voice 4 and leaves {7, 4}; the new serial makes the
    // mixer start over on it.
    const int oldest = p.voices[0];
    remove_voice(p, 0);
    p.voices[static_cast<size_t>(p.voice_count++)] = oldest;
    return oldest;
}

}  // namespace

// An unknown name gives bus 0. The player's record keeps the name, so rebind_players can find the
// right bus once it exists.
int resolve_bus(const std::string& name) {
    const auto& buses = server().buses;
    for (size_t i = 0; i < buses.size(); ++i) {
        if (buses[i].name == name) return static_cast<int>(i);
    }
    return 0;
}

// Reuses a freed slot before growing the list. Growing can move the records, so a PlayerRecord
// pointer must not be held across this call.
PlayerId create_player(bool positional) {
    ServerState& s = server();
    std::uint32_t index = 0;
    if (!s.free_players.empty()) {
        index = s.free_players.back();
        s.free_players.pop_back();
    } else {
        index = static_cast<std::uint32_t>(s.players.size());
        s.players.emplace_back();
    }
    PlayerRecord& p = s.players[index];
    // The generation survives the wipe below and goes up by one, so handles to the slot's former
    // player no longer match. A new slot starts at 1.
    const std::uint32_t generation = p.generation + 1;
    p = PlayerRecord{};
    p.alive = true;
    p.generation = generation;
    p.positional = positional;
    return PlayerId{index, generation};
}

PlayerRecord* find_player(PlayerId id) {
    auto& players = server().players;
    if (id.index >= players.size()) return nullptr;
    PlayerRecord& p = players[id.index];
    return p.alive && p.generation == id.generation ? &p : nullptr;
}

void destroy_player(PlayerId id) {
    PlayerRecord* p = find_player(id);
    if (!p) return;
    // Voices are stopped before the streams are retired, so the revision stamped on them already
    // includes the stop.
    stop_player(id);
    retire(std::move(p->clip));
    retire(std::move(p->generator));
    const std::uint32_t generation = p->generation;
    *p = PlayerRecord{};
    p->generation = generation;
    server().free_players.push_back(id.index);
}

void refresh_voices(const PlayerRecord& p) {
    // Without voices there is nothing to push, so the lock and the new revision are spared.
    if (p.voice_count == 0) return;
    edit_params([&](MixParams& params) {
        for (int i = 0; i < p.voice_count; ++i) fill_voice(params.voices[static_cast<size_t>(p.voices[static_cast<size_t>(i)])], p);
    });
}

void play_player(PlayerId id, float from_seconds) {
    ServerState& s = server();
    PlayerRecord* p = find_player(id);
    if (!p || (!p->clip && !p->generator)) return;
    // Ended sounds are released first, so that they don't count against the polyphony.
    release_finished(s, *p);
    const int voice = voice_for_play(s, *p, static_cast<int>(id.index));
    if (voice < 0) return;
    std::uint32_t serial = s.next_serial++;
    if (serial == 0) serial = s.next_serial++;  // 0 marks a voice that never played
    // A negative start counts as 0; 1.5 s into a 44100 Hz clip gives frame 66150. Generators have
    // no start position.
    const double start = p->clip ? std::max(0.0, static_cast<double>(from_seconds)) * p->clip->rate() : 0.0;
    // Everything changes under one lock, so the mixer cannot copy the new serial with the old
    // stream.
    edit_params([&](MixParams& params) {
        VoiceParams& v = params.voices[static_cast<size_t>(voice)];
        fill_voice(v, *p);
        v.active = true;
        v.serial = serial;
        v.start_frame = start;
    });
}

// The voices are free for other players at once, even if the mixer still sounds them until its
// next sync; a later play brings a new serial.
void stop_player(PlayerId id) {
    ServerState& s = server();
    PlayerRecord* p = find_player(id);
    if (!p || p->voice_count == 0) return;
    edit_params([&](MixParams& params) {
        for (int i = 0; i < p->voice_count; ++i) {
            const int voice = p->voices[static_cast<size_t>(i)];
            params.voices[static_cast<size_t>(voice)].active = false;
            s.voice_owner[static_cast<size_t>(voice)] = -1;
        }
    });
    p->voice_count = 0;
}

// Also releases the finished voices, so asking changes the record.
bool player_playing(PlayerId id) {
    PlayerRecord* p = find_player(id);
    if (!p) return false;
    release_finished(server(), *p);
    return p->voice_count > 0;
}

// Follows the newest voice. The serial is checked first, so a position reported for the voice's
// previous sound is not returned.
float player_position(PlayerId id) {
    const ServerState& s = server();
    const PlayerRecord* p = find_player(id);
    if (!p || p->voice_count == 0) return 0.0f;
    const auto voice = static_cast<size_t>(p->voices[static_cast<size_t>(p->voice_count - 1)]);
    const VoiceParams& v = s.shared.params.voices[voice];
    if (s.shared.position_serial[voice].load(std::memory_order_acquire) == v.serial) {
        return s.shared.position_seconds[voice].load(std::memory_order_relaxed);
    }
    // The mixer has not reached this sound yet.
    return p->clip ? static_cast<float>(v.start_frame / p->clip->rate()) : 0.0f;
}

void rebind_players() {
    for (PlayerRecord& p : server().players) {
        if (!p.alive) continue;
        p.bus = resolve_bus(p.bus_name);
        refresh_voices(p);
    }
}

void reset_players() {
    ServerState& s = server();
    // Comes before the retire calls, so their stamped revision covers it.
    edit_params([](MixParams& params) {
        for (VoiceParams& v : params.voices) v.active = false;
    });
    for (PlayerRecord& p : s.players) {
        if (!p.alive) continue;
        retire(std::move(p.clip));
        retire(std::move(p.generator));
        const std::uint32_t generation = p.generation;
        p = PlayerRecord{};
        p.generation = generation;
    }
    s.free_players.clear();
    // The free list is rebuilt from nothing, so slots that were already free are not listed twice.
    // create_player takes from the back: with three slots, the next player gets index 2.
    for (std::uint32_t i = 0; i < s.players.size(); ++i) s.free_players.push_back(i);
    s.voice_owner.fill(-1);
}

// Call it after the edit that takes the stream away from the voices. If that edit raises the
// revision from 7 to 8, the stream is stamped 8 and collect drops it once synced_revision reaches
// 8.
void retire(std::shared_ptr<const void> stream) {
    if (!stream) return;
    ServerState& s = server();
    s.retired.push_back(Retired{std::move(stream), s.shared.revision});
}

void collect() {
    ServerState& s = server();
    if (!s.device.is_open()) {
        // Nothing mixes between two calls of mix(), and the next one syncs first.
        s.retired.clear();
    } else {
        const std::uint64_t synced = s.shared.synced_revision.load(std::memory_order_acquire);
        // The last reference may go here, so a stream's destructor runs on the calling thread and
        // not in the audio callback.
        std::erase_if(s.retired, [synced](const Retired& r) { return r.revision <= synced; });
    }
    release_all_finished(s);
    drain_recording();
}

}  // namespace engine::audio::detail
