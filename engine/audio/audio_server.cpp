/*
 * Keeps the main thread's view of the sound system and passes changes on to the mixer. Buses live
 * twice: as records with names and dB values in the server state, and as linear parameters that
 * the mixer copies. Recorded samples travel the other way, from the mixer through a ring buffer
 * that drain_recording empties into a vector. Because that ring has a fixed size, it must be
 * drained regularly while a recording runs.
 */
#include "engine/audio/audio_server.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/audio/server_state.h"

namespace engine::audio {
namespace detail {

ServerState::ServerState() {
    // -1 marks a voice that no player owns.
    voice_owner.fill(-1);
    buses.push_back(BusRecord{"Master", -1, 0.0f, false});
    // The mixer's side of the "Master" record above: 0 dB is a linear gain of 1.
    shared.params.buses[0] = BusParams{true, -1, 1.0f, false};
}

ServerState& server() {
    // Built on the first call, so the order in which other globals are initialised does not
    // matter.
    static ServerState s;
    return s;
}

void drain_recording() {
    ServerState& s = server();
    std::array<float, 2048> chunk{};
    size_t n = 0;
    while ((n = s.shared.recorded.pop(chunk.data(), chunk.size())) > 0) {
        // The ring is emptied even when nothing is being recorded; those samples are thrown away.
        // start_recording and clear rely on this to get rid of leftovers.
        if (!s.recording) continue;
        for (size_t i = 0; i < n; ++i) {
            // Bus sums can pass 1, so they are limited before the conversion: 1.5 is stored as
            // 32767 instead of overflowing 16 bits.
            const float v = std::clamp(chunk[i], -1.0f, 1.0f);
            s.recorded.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0f)));
        }
    }
}

}  // namespace detail

namespace {

using detail::server;
using detail::ServerState;

// The pointer leads into a vector, so it holds until add_bus or clear changes the list.
detail::BusRecord* find_bus(std::string_view name) {
    for (detail::BusRecord& b : server().buses) {
        if (b.name == name) return &b;
    }
    return nullptr;
}

// Hands one bus's record to the mixer.
void publish_bus(int index) {
    const detail::BusRecord& b = server().buses[static_cast<size_t>(index)];
    detail::edit_params([&](detail::MixParams& params) {
        params.buses[static_cast<size_t>(index)] = detail::BusParams{true, b.parent, db_to_linear(b.volume_db), b.mute};
    });
}

}  // namespace

bool AudioServer::start(const AudioServerSettings& settings) {
    ServerState& s = server();
    return s.device.open(s.mixer, settings.buffer_frames);
}

void AudioServer::stop() {
    server().device.close();
    detail::collect();
}

bool AudioServer::is_device_open() { return server().device.is_open(); }

void AudioServer::update() { detail::collect(); }

void AudioServer::mix(std::span<float> out) {
    ServerState& s = server();
    // The mixer has one set of buffers and voice states, so the device must not render while this
    // thread does.
    s.device.lock();
    // Block by block, collecting the recording in between so that a long offline mix never
    // overflows the recorder's buffer.
    size_t frames = out.size() / 2;
    float* at = out.data();
    while (frames > 0) {
        const size_t n = std::min(frames, static_cast<size_t>(detail::MAX_BLOCK_FRAMES));
        s.mixer.render(at, static_cast<int>(n));
        detail::drain_recording();
        at += n * 2;
        frames -= n;
    }
    s.device.unlock();
    detail::collect();
}

int AudioServer::add_bus(std::string_view name, std::string_view parent) {
    ServerState& s = server();
    const int parent_index = bus_index(parent);
    if (name.empty() || has_bus(name) || parent_index < 0 || s.buses.size() >= detail::MAX_BUSES) return -1;
    // A bus is appended after its parent was found, so its index is higher than the parent's.
    // Mixer::finish_buses depends on this order.
    s.buses.push_back(detail::BusRecord{std::string(name), parent_index, 0.0f, false});
    const int index = static_cast<int>(s.buses.size()) - 1;
    publish_bus(index);
    // Names resolve against the buses that exist at the time, so players that asked for this one
    // earlier have to be looked up again.
    detail::rebind_players();
    return index;
}

int AudioServer::bus_index(std::string_view name) {
    const auto& buses = server().buses;
    for (size_t i = 0; i < buses.size(); ++i) {
        if (buses[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

bool AudioServer::has_bus(std::string_view name) { return bus_index(name) >= 0; }

int AudioServer::bus_count() { return static_cast<int>(server().buses.size()); }

std::string AudioServer::bus_name(int index) {
    const auto& buses = server().buses;
    return index >= 0 && static_cast<size_t>(index) < buses.size() ? buses[static_cast<size_t>(index)].name : "";
}

std::string AudioServer::bus_parent(std::string_view name) {
    const detail::BusRecord* b = find_bus(name);
    // "Master" has parent -1, which bus_name turns into "", the same answer as for a missing bus.
    return b ? bus_name(b->parent) : "";
}

bool AudioServer::set_bus_volume_db(std::string_view name, float db) {
    detail::BusRecord* b = find_bus(name);
    if (!b) return false;
    b->volume_db = db;
    publish_bus(bus_index(name));
    return true;
}

float AudioServer::bus_volume_db(std::string_view name) {
    const detail::BusRecord* b = find_bus(name);
    return b ? b->volume_db : 0.0f;
}

bool AudioServer::set_bus_mute(std::string_view name, bool mute) {
    detail::BusRecord* b = find_bus(name);
    if (!b) return false;
    b->mute = mute;
    publish_bus(bus_index(name));
    return true;
}

bool AudioServer::is_bus_mute(std::string_view name) {
    const detail::BusRecord* b = find_bus(name);
    return b && b->mute;
}

void AudioServer::set_listener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) {
    // With forward (0, 0, -1) and up (0, 1, 0) this gives (1, 0, 0). The vectors need not be unit
    // length, as the result is normalised below.
    glm::vec3 right = glm::cross(forward, up);
    const float length = glm::length(right);
    // Looking straight along up, or a zero vector, leaves no sideways direction; +x stands in and
    // avoids a division by zero.
    right = length > 1e-6f ? right / length : glm::vec3(1.0f, 0.0f, 0.0f);
    detail::edit_params([&](detail::MixParams& params) {
        params.listener.position = position;
        params.listener.right = right;
    });
}

void AudioServer::set_listener_velocity(glm::vec3 velocity) {
    detail::edit_params([&](detail::MixParams& params) { params.listener.velocity = velocity; });
}

bool AudioServer::start_recording(std::string_view bus) {
    ServerState& s = server();
    const int index = bus_index(bus);
    if (s.recording || index < 0) return false;
    detail::edit_params([&](detail::MixParams& params) { params.record_bus = index; });
    // Whatever the ring holds is from before this recording.
    detail::drain_recording();
    s.recorded.clear();
    // Set after the drain, because drain_recording keeps samples once this is true and old ones
    // would end up in the recording.
    s.recording = true;
    // The counter runs on across recordings, so its starting value is remembered and
    // stop_recording subtracts it: 100 now and 340 at the end means 240 lost frames.
    s.dropped_at_start = s.shared.recorded_dropped.load(std::memory_order_relaxed);
    return true;
}

bool AudioServer::is_recording() { return server().recording; }

AudioRecording AudioServer::stop_recording() {
    ServerState& s = server();
    if (!s.recording) return {};
    detail::edit_params([](detail::MixParams& params) { params.record_bus = -1; });
    // Fetches the tail still in the ring. It has to come before the flag is cleared, or that tail
    // would be discarded.
    detail::drain_recording();
    s.recording = false;
    const std::uint64_t dropped = s.shared.recorded_dropped.load(std::memory_order_relaxed) - s.dropped_at_start;
    return AudioRecording(std::exchange(s.recorded, {}), MIX_RATE, dropped);
}

void AudioServer::clear() {
    ServerState& s = server();
    s.device.lock();
    detail::reset_players();
    s.buses.resize(1);
    s.buses[0] = detail::BusRecord{"Master", -1, 0.0f, false};
    detail::edit_params([](detail::MixParams& params) {
        params.buses = {};
        params.buses[0] = detail::BusParams{true, -1, 1.0f, false};
        params.listener = {};
        params.record_bus = -1;
    });
    s.recording = false;
    s.recorded.clear();
    detail::drain_recording();
    // Comes after edit_params, since reset copies the shared parameters and would otherwise bring
    // the old ones back.
    s.mixer.reset();
    s.device.unlock();
    // Cleared last: by now reset has replaced the mixer's old parameters, which could still refer
    // to retired streams.
    s.retired.clear();
    s.voices_exhausted_warned = false;
}

}  // namespace engine::audio
