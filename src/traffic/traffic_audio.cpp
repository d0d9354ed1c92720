/*
 * Sounds the traffic's one positional horn and maps a graphics preset to a voice count. setup
 * creates the player, so before it honk returns false and stop_all does nothing.
 */
#include "src/traffic/traffic_audio.h"

#include <array>
#include <utility>

#include "engine/audio/audio_player_3d.h"
#include "src/traffic/traffic_sound.h"

namespace game {

namespace {

constexpr std::array<std::pair<std::string_view, int>, 6> VOICES = {{
    {"tres_bas", 1}, {"mobile", 2}, {"bas", 2}, {"moyen", 3}, {"eleve", 4}, {"ultra", 4},
}};
constexpr int DEFAULT_VOICES = 3;

}  // namespace

TrafficAudio::TrafficAudio() : engine::Node(NODE_NAME) {}

TrafficAudio::~TrafficAudio() = default;

int TrafficAudio::voices_for(std::string_view preset) {
    for (const auto& [name, voices] : VOICES) {
        if (name == preset) return voices;
    }
    // An unknown preset gets 3 voices, as "moyen" does.
    return DEFAULT_VOICES;
}

void TrafficAudio::setup(int voices, float range_m) {
    // Both values are only kept for the getters; the horn's reach is HORN_RANGE, whatever range_m
    // is.
    voices_ = voices;
    range_ = range_m;
    engine::audio::AudioPlayer3DSettings s;
    s.max_distance = HORN_RANGE;
    horn_ = std::make_unique<engine::audio::AudioPlayer3D>(s);
    horn_->set_clip(TrafficSound::horn());
}

bool TrafficAudio::honk(glm::vec3 pos, float pitch) {
    if (!horn_ || horn_->is_playing()) return false;
    horn_->set_position(pos + glm::vec3(0.0F, HORN_LIFT, 0.0F));
    horn_->set_pitch(pitch);
    horn_->play();
    return true;
}

void TrafficAudio::stop_all() {
    if (horn_) horn_->stop();
}

}  // namespace game
