#pragma once
// The game's sound output: the audio device, the named buses every player plays on, the
// listener, and recording a bus to a file. One for the whole run (class-level state); its
// operations are for the main thread.
//
// Buses form a tree under "Master", the output: each sends what it plays, at its volume, to
// its parent. Players (AudioPlayer, AudioPlayer3D) play on a bus by name.
//
// The mixer runs in the device's callback. Without a device (start() not called, or no sound
// card) it runs when mix() is called, which gives the same result for the same calls:
// tests and recordings use that.

#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/audio/audio_recording.h"

namespace engine::audio {

inline constexpr int MIX_RATE = 48000;  // frames per second of the output

struct AudioServerSettings {
    int buffer_frames = 512;  // frames per device callback (about 10.7 ms at 48 kHz)
};

class AudioServer {
public:
    // Opens the device. False, with the warning "AudioServer : ...", when there is none: the
    // game then runs silent and mix() still works.
    static bool start(const AudioServerSettings& settings = {});
    static void stop();
    [[nodiscard]] static bool is_device_open();
    // Main thread, once per frame: releases what the mixer is done with and collects the
    // recording.
    static void update();
    // Mixes out.size() / 2 stereo frames (interleaved L R) now, on the calling thread.
    static void mix(std::span<float> out);

    // Buses. "Master" is always there, at index 0.
    // Returns the new bus's index; −1 (nothing added) when the name is taken or empty, the
    // parent does not exist, or there are 32 buses already.
    static int add_bus(std::string_view name, std::string_view parent = "Master");
    [[nodiscard]] static int bus_index(std::string_view name);  // −1 when there is none
    [[nodiscard]] static bool has_bus(std::string_view name);
    [[nodiscard]] static int bus_count();
    [[nodiscard]] static std::string bus_name(int index);   // "" outside 0..count−1
    [[nodiscard]] static std::string bus_parent(std::string_view name);
    // False (nothing changed) for a bus that does not exist.
    static bool set_bus_volume_db(std::string_view name, float db);
    [[nodiscard]] static float bus_volume_db(std::string_view name);  // 0 for a missing bus
    static bool set_bus_mute(std::string_view name, bool mute);
    [[nodiscard]] static bool is_bus_mute(std::string_view name);

    // Listener: where the 3D players are heard from (m, world; right handed, y up).
    static void set_listener(glm::vec3 position, glm::vec3 forward, glm::vec3 up = {0.0f, 1.0f, 0.0f});
    static void set_listener_velocity(glm::vec3 velocity);  // m/s, for Doppler

    // Recording what a bus plays (after its volume and mute). One recording at a time;
    // false when one runs already or the bus does not exist.
    static bool start_recording(std::string_view bus = "Master");
    [[nodiscard]] static bool is_recording();
    // Ends the recording and hands it over (empty when none ran).
    static AudioRecording stop_recording();

    // Back to the state at program start: only "Master" at 0 dB, no player sounds (their
    // objects stay but no longer play), listener at the origin, no recording. Tests use it.
    static void clear();
};

}  // namespace engine::audio
