/*
 * Turns linear volumes into decibels and mute states for the audio server, which holds them.
 */
#include "src/services/audio_buses.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"

namespace game {

float AudioBuses::db_of(double linear) {
    // Negated so that NaN also counts as silent. A volume of 0.5 gives about -6 dB.
    if (!(linear > SILENT)) return SILENT_DB;
    return static_cast<float>(20.0 * std::log10(std::min(linear, 1.0)));
}

std::string_view AudioBuses::bus(std::string_view name) {
    return engine::audio::AudioServer::has_bus(name) ? name : MASTER;
}

bool AudioBuses::set_volume(std::string_view name, double linear) {
    using engine::audio::AudioServer;
    if (!AudioServer::has_bus(name)) return false;
    // std::clamp would let NaN through.
    const double volume = std::isnan(linear) ? 0.0 : std::clamp(linear, 0.0, 1.0);
    (void)AudioServer::set_bus_volume_db(name, db_of(volume));
    (void)AudioServer::set_bus_mute(name, volume <= SILENT);
    return true;
}

}  // namespace game
