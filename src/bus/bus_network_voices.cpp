// The engine voices: the nearest running buses within reach of the camera each get one of the
// network's voices, given out every half second and tuned to their bus every step.

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/os/machine.h"
#include "engine/scene3d/camera3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_sound.h"
#include "src/bus/bus_vehicle.h"
#include "src/bus/bus_voice.h"

namespace game {

void BusNetwork::setup_voices() { setup_voices(engine::os::Machine::is_headless()); }

void BusNetwork::setup_voices(bool headless) {
    // Without voices the other voice methods have nothing to do, so a headless run needs no tests
    // elsewhere. A second call adds nothing.
    if (headless || !voices_.empty()) return;
    for (int i = 0; i < BusSound::VOICES; ++i) {
        voices_.push_back(emplace_child<BusVoice>(engine::format("BusVoice%d", i), static_cast<float>(BusSound::RANGE), VOICE_UNIT));
    }
    // Entry i is the bus heard through voice i, so both lists must keep the same length.
    voice_buses_.assign(voices_.size(), nullptr);
}

// Hands the voices out every SOUND_PERIOD and tunes them on every call. With no current camera
// both are skipped, and the voices keep their buses.
void BusNetwork::update_voices(double delta) {
    if (voices_.empty()) return;
    const engine::Camera3D* camera = is_inside_tree() ? engine::Camera3D::current() : nullptr;
    if (!camera) return;
    sound_timer_ += delta;
    if (sound_timer_ >= SOUND_PERIOD) {
        sound_timer_ = 0.0;
        const glm::vec3 ear = camera->global_position();
        if (near_.capacity() < buses.size()) near_.reserve(buses.size());
        near_.clear();
        for (BusVehicle* b : buses) {
            if (b->parked() || b->part_count() == 0) continue;
            const double d = glm::distance(b->part_transform(0).origin, ear);
            if (d <= BusSound::RANGE) near_.emplace_back(d, b);
        }
        std::sort(near_.begin(), near_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < voices_.size(); ++i) {
            BusVehicle* now = i < near_.size() ? near_[i].second : nullptr;
            // Voice i belongs to the i-th nearest bus, and an unchanged pair plays on without a
            // restart. When the two nearest buses swap places, both voices change bus and play
            // again.
            if (now == voice_buses_[i]) continue;
            voice_buses_[i] = now;
            if (now) {
                voices_[i]->play(BusSound::stream(now->is_electric()));
            } else {
                voices_[i]->stop();
            }
        }
    }
    for (size_t i = 0; i < voices_.size(); ++i) {
        const BusVehicle* b = voice_buses_[i];
        // A bus parked since the last handing out keeps its voice until the next one, but is no
        // longer tuned.
        if (!b || b->parked() || b->part_count() == 0) continue;
        const double speed = b->motion.speed;
        // Running below cruise speed counts as accelerating, which feeds into the volume.
        const bool accelerating = b->motion.state == TramMotionState::RUNNING && speed < b->motion.settings.cruise_speed;
        const glm::vec3 at = b->part_transform(0).origin + glm::vec3(0.0f, static_cast<float>(VOICE_LIFT), 0.0f);
        voices_[i]->tune(at, static_cast<float>(BusSound::pitch_for(speed, b->is_electric())),
                         static_cast<float>(BusSound::volume_db(speed, accelerating, b->is_electric())));
    }
}

// Clears every pairing. Without `stop` the sounds are left as they are, and the next handing out
// calls play again for each bus in reach, because its pair then looks new.
void BusNetwork::release_voices(bool stop) {
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (stop) voices_[i]->stop();
        voice_buses_[i] = nullptr;
    }
}

// Null both for an index out of range and for a voice that has no bus.
const BusVehicle* BusNetwork::voiced(int i) const {
    return i >= 0 && i < static_cast<int>(voice_buses_.size()) ? voice_buses_[static_cast<size_t>(i)] : nullptr;
}

const BusVoice* BusNetwork::voice(int i) const {
    return i >= 0 && i < static_cast<int>(voices_.size()) ? voices_[static_cast<size_t>(i)] : nullptr;
}

}  // namespace game
