/*
 * Plays one looping positional sound from a scene node. The constructor settles the bus, range and
 * attenuation, play() swaps the clip and starts it, and tune() adjusts place, pitch and volume.
 */
#include "src/bus/bus_voice.h"

#include "engine/audio/audio_player_3d.h"
#include "src/services/audio_buses.h"

namespace game {

BusVoice::BusVoice(std::string name, float range, float unit) : engine::Node3D(std::move(name)) {
    engine::audio::AudioPlayer3DSettings s;
    s.player.bus = std::string(AudioBuses::bus(AudioBuses::VEHICLES));
    s.max_distance = range;
    s.unit_size = unit;
    s.attenuation = engine::audio::Attenuation::inverse;
    player_ = std::make_unique<engine::audio::AudioPlayer3D>(s);
    player_->set_loop(true);
}

BusVoice::~BusVoice() = default;

void BusVoice::play(std::shared_ptr<const engine::audio::AudioClip> clip) {
    player_->set_clip(std::move(clip));
    player_->play();
}

void BusVoice::stop() { player_->stop(); }

void BusVoice::tune(glm::vec3 at, float pitch, float volume_db) {
    // The player keeps its own position, so the node and the sound are moved together.
    set_position(at);
    player_->set_position(at);
    player_->set_pitch(pitch);
    player_->set_volume_db(volume_db);
}

}  // namespace game
