/*
 * Adds place, movement and distance behaviour to the record that AudioPlayer creates. The
 * constructor asks the base for a positional player and then fills in the extra fields; each
 * setter later changes one of them. The mixer turns these values into left and right gains and a
 * pitch factor for each block. The object has no fields of its own, so a move of the base's id
 * carries everything along.
 */
#include "engine/audio/audio_player_3d.h"

#include <algorithm>

#include "engine/audio/server_state.h"

namespace engine::audio {
AudioPlayer3D::AudioPlayer3D(const AudioPlayer3DSettings& settings) : AudioPlayer(settings.player, true) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) {
        // Zero and negative sizes become 0.01 m, so the distance model is not handed a unit size
        // of zero through this path.
        p.unit_size = std::max(settings.unit_size, 0.01f);
        // A negative limit such as -5 becomes 0, which the mixer reads as no limit at all.
        p.max_distance = std::max(settings.max_distance, 0.0f);
        p.max_db = settings.max_db;
        p.model = settings.attenuation;
        p.doppler = settings.doppler;
    });
}

void AudioPlayer3D::set_position(glm::vec3 position) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.position = position; });
}

glm::vec3 AudioPlayer3D::position() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.position; }, glm::vec3(0.0f));
}

void AudioPlayer3D::set_velocity(glm::vec3 velocity) {
    // Velocity is not worked out from position changes: a moving source has to set both. The mixer
    // uses it when Doppler is on.
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.velocity = velocity; });
}

glm::vec3 AudioPlayer3D::velocity() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.velocity; }, glm::vec3(0.0f));
}

void AudioPlayer3D::set_unit_size(float metres) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.unit_size = std::max(metres, 0.01f); });
}

float AudioPlayer3D::unit_size() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.unit_size; }, 1.0f);
}

void AudioPlayer3D::set_max_distance(float metres) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.max_distance = std::max(metres, 0.0f); });
}

float AudioPlayer3D::max_distance() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.max_distance; }, 0.0f);
}

void AudioPlayer3D::set_max_db(float db) {
    // The cap limits the distance level by itself; the mixer multiplies the voice's own gain in
    // afterwards.
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.max_db = db; });
}

void AudioPlayer3D::set_attenuation(Attenuation model) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.model = model; });
}

Attenuation AudioPlayer3D::attenuation() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.model; }, Attenuation::inverse);
}

void AudioPlayer3D::set_doppler(bool on) {
    detail::change_player(id_, [&](detail::PlayerRecord& p) { p.doppler = on; });
}

bool AudioPlayer3D::doppler() const {
    return detail::read_player(id_, [](const detail::PlayerRecord& p) { return p.doppler; }, false);
}

}  // namespace engine::audio
