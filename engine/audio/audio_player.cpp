/*
 * Gives game code a movable handle to a player record kept in the shared server state. Setters run
 * a small function on the record through change_player, getters run one through read_player and
 * pass a fallback value, and the playback calls go straight to the server's functions. The handle
 * stores just the id, so a move passes the id on and destruction gives the record up. A change of
 * stream goes in a fixed order: stop, retire the old stream, store the new one.
 */
#include "engine/audio/audio_player.h"

#include <algorithm>
#include <utility>

#include "engine/audio/server_state.h"

namespace engine::audio {
AudioPlayer::AudioPlayer(const AudioPlayerSettings& settings) : AudioPlayer(settings, false) {}

// The id is created in the initialiser list because the body already needs a record to fill.
// AudioPlayer3D comes in here with positional set to true.
AudioPlayer::AudioPlayer(const AudioPlayerSettings& settings, bool positional)
    : id_(detail::create_player(positional)) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) {
        p.bus_name = settings.bus;
        // The requested name is kept beside the index it resolves to, since the two can differ:
        // bus() reports the bus behind the index.
        p.bus = detail::resolve_bus(settings.bus);
        p.volume_db = settings.volume_db;
        p.pitch = settings.pitch;
        p.loop = settings.loop;
        // A request of 0 becomes 1, so a player can sound at least once.
        p.max_polyphony = std::clamp(settings.max_polyphony, 1, detail::MAX_POLYPHONY);
    });
}

AudioPlayer::~AudioPlayer() { detail::destroy_player(id_); }

// The source is left with the default id, so its destructor does not destroy the record that now
// belongs to this object.
AudioPlayer::AudioPlayer(AudioPlayer&& other) noexcept : id_(std::exchange(other.id_, PlayerId{})) {}

AudioPlayer& AudioPlayer::operator=(AudioPlayer&& other) noexcept {
    // Without this check a self-move would destroy the player's own record and keep an id to it.
    if (this != &other) {
        detail::destroy_player(id_);
        id_ = std::exchange(other.id_, PlayerId{});
    }
    return *this;
}

void AudioPlayer::set_clip(std::shared_ptr<const AudioClip> clip) {
    detail::stop_player(id_);
    detail::change_player(id_, [&](detail::PlayerRecord& p) {
        // The old stream goes to retire instead of being released on the spot, because the mixer
        // may still be reading it through the parameters it copied last.
        if (p.clip) detail::retire(std::move(p.clip));
        if (p.generator) detail::retire(std::move(p.generator));
        p.clip = std::move(clip);
        p.generator = nullptr;
    });
}

void AudioPlayer::set_generator(std::shared_ptr<AudioGenerator> generator) {
    detail::stop_player(id_);
    detail::change_player(id_, [&](detail::PlayerRecord& p) {
        if (p.clip) detail::retire(std::move(p.clip));
        if (p.generator) detail::retire(std::move(p.generator));
        p.clip = nullptr;
        p.generator = std::move(generator);
    });
}

bool AudioPlayer::has_stream() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.clip || p.generator; }, false);
}

void AudioPlayer::set_bus(std::string_view bus) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) {
        p.bus_name = std::string(bus);
        p.bus = detail::resolve_bus(p.bus_name);
    });
}

std::string AudioPlayer::bus() const {
    const int index = detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.bus; }, 0);
    const auto& buses = detail::server().buses;
    // An index outside the list gives "Master" instead of a read out of bounds.
    return index >= 0 && static_cast<size_t>(index) < buses.size() ? buses[static_cast<size_t>(index)].name : "Master";
}

void AudioPlayer::set_volume_db(float db) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.volume_db = db; });
}

float AudioPlayer::volume_db() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.volume_db; }, 0.0f);
}

void AudioPlayer::set_pitch(float pitch) {
    // Stored as given. The mixer limits the factor to 0.01..16 while it renders, so the limit does
    // not show in pitch().
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.pitch = pitch; });
}

float AudioPlayer::pitch() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.pitch; }, 1.0f);
}

void AudioPlayer::set_loop(bool loop) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.loop = loop; });
}

bool AudioPlayer::loop() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.loop; }, false);
}

void AudioPlayer::set_max_polyphony(int count) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) {
        p.max_polyphony = std::clamp(count, 1, detail::MAX_POLYPHONY);
    });
}

int AudioPlayer::max_polyphony() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.max_polyphony; }, 1);
}

void AudioPlayer::play(float from_seconds) { detail::play_player(id_, from_seconds); }
void AudioPlayer::stop() { detail::stop_player(id_); }
bool AudioPlayer::is_playing() const { return detail::player_playing(id_); }
float AudioPlayer::playback_position() const { return detail::player_position(id_); }

}  // namespace engine::audio
