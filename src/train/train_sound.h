#pragma once
// TrainSound: the trains' sounds, made in memory since no recording exists: a rolling loop with
// rail-joint knocks, a two-tone horn (also the horn of the guided lines' blockage watch), a
// three-note arrival chime and the level-crossing bell. 16-bit signed mono at 22050 Hz, each
// real sample clamped to ±1 and scaled by 32000. Each sound is made on its first use and shared
// until `clear` (the train network clears them when it leaves the scene).
//
// As a node, the child of the train network, it voices the two nearest moving trains, sounds a
// train's horn before each level crossing of its run, and plays the arrival chime aboard or on
// the platform. With its journal on it follows its choices without any sound (headless runs).
// Main thread.

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"

namespace engine::audio {
class AudioClip;
class AudioPlayer;
class AudioPlayer3D;
}  // namespace engine::audio

namespace game {

class TramLine;
class TrainVehicle;

// What the train sounds read of their parent, the train network.
class TrainSoundSource {
public:
    virtual ~TrainSoundSource() = default;
    // Every train of the network, parked ones included.
    [[nodiscard]] virtual std::span<TrainVehicle* const> sound_trains() const = 0;
    // The level crossings of a route line (index -> m along the route); null for a line the
    // network has no route record of.
    [[nodiscard]] virtual const std::map<int, double>* crossings_of(const TramLine& line) const = 0;
};

class TrainSound : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "TrainSound";
    static constexpr int RATE = 22050;                // Hz
    static constexpr double FULL_SCALE = 32000.0;     // stored value of a real sample of 1
    static constexpr int VOICES = 2;                  // rolling voices
    static constexpr double RANGE = 220.0;            // m: audible range of the rolling voices
    static constexpr double UPDATE = 0.3;             // s between two choices of the voiced trains
    static constexpr double HORN_RANGE = 300.0;       // m: a horn farther from the listener is not played
    static constexpr double WHISTLE_AHEAD = 150.0;    // m: a level crossing this close ahead is whistled
    static constexpr double CHIME_RANGE = 40.0;       // m: audible range of the platform chime
    static constexpr double PLATFORM_REACH = 6.0;     // m from a platform outline or the train: on the platform
    static constexpr double HORN_TONE = 0.25;         // s of each horn tone
    static constexpr double HORN_TAIL = 0.1;          // s the second tone fades out over, after both tones
    static constexpr double ROLLING_LENGTH = 2.0;     // s, looping
    static constexpr int ROLLING_BLEND = 300;         // samples the loop's end is blended over
    static constexpr double CHIME_LENGTH = 2.2;       // s
    static constexpr double BELL_LENGTH = 0.5;        // s, looping: two strikes a second

    static constexpr float VOICE_REFERENCE = 14.0f;   // m, the rolling voices' reference distance
    static constexpr float HORN_REFERENCE = 12.0f;    // m
    static constexpr float CHIME_REFERENCE = 8.0f;    // m
    static constexpr float CHIME_ABOARD_DB = -6.0f;
    static constexpr double VOICE_LIFT = 0.8;         // m above the body's nearest point
    static constexpr double HORN_LIFT = 4.0;          // m above the head
    static constexpr double CHIME_LIFT = 3.0;         // m above the seat section
    static constexpr double LEVEL_REACH = 4.0;        // m above or below the head: another level
    static constexpr double WHISTLE_SPEED = 3.0;      // m/s below which no horn sounds
    static constexpr double VOICE_SPEED = 0.5;        // m/s below which a train is not voiced

    // One decision of the sounds, noted while `record_events` is on.
    struct Event {
        std::string kind;  // "rolling", "horn", "chime_aboard", "chime"
        glm::dvec3 pos{0.0};
        double distance = std::numeric_limits<double>::infinity();  // m from the listener
    };

    TrainSound();
    ~TrainSound() override;

    // The listening position: the override, else the current camera while in the tree.
    [[nodiscard]] std::optional<glm::dvec3> listener() const;
    // The voice choice every UPDATE s with the crossing whistles; each frame the voices' place,
    // pitch and volume.
    void update(double delta);
    // The horn at a world position, when the listener is within HORN_RANGE.
    void horn(glm::dvec3 pos);
    // The arrival of `train` at `stop_name`: aboard when `riding`, else heard on the platform.
    void chime_for(const TrainVehicle& train, std::string_view stop_name, bool riding);
    // Whether a listener at `ear` stands on a platform of the train's line, near the train.
    [[nodiscard]] static bool on_platform(glm::dvec3 ear, const TrainVehicle& train);
    // The train voice i plays, or null.
    [[nodiscard]] const TrainVehicle* voiced(int i) const;

    std::optional<glm::dvec3> listener_override;
    bool record_events = false;
    std::vector<Event> events;

    // Empties the shared sounds.
    static void clear();
    // The shared sounds, each made on its first call.
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> rolling_stream();
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> horn_stream();
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> chime_stream();
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> bell_stream();

    // The samples behind them, made afresh.
    [[nodiscard]] static std::vector<int16_t> rolling_samples();
    [[nodiscard]] static std::vector<int16_t> horn_samples();
    [[nodiscard]] static std::vector<int16_t> chime_samples();
    [[nodiscard]] static std::vector<int16_t> bell_samples();

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    struct Whistled {
        const TramLine* line = nullptr;
        std::vector<int> crossings;
    };
    [[nodiscard]] const TrainSoundSource* source() const;
    void note(std::string_view kind, glm::dvec3 pos);
    void choose_voices(glm::dvec3 ear);
    void whistle(const TrainVehicle& train, const TrainSoundSource& network);
    void move_voices(glm::dvec3 ear);

    std::array<std::unique_ptr<engine::audio::AudioPlayer3D>, VOICES> voice_players_;
    std::array<const TrainVehicle*, VOICES> voices_{};
    std::unique_ptr<engine::audio::AudioPlayer3D> horn_;
    std::unique_ptr<engine::audio::AudioPlayer> chime_aboard_;
    std::unique_ptr<engine::audio::AudioPlayer3D> chime_platform_;
    std::map<const TrainVehicle*, Whistled> whistled_;
    std::vector<std::pair<double, const TrainVehicle*>> candidates_;
    double since_choice_ = 0.0;
    bool players_ = false;
};

}  // namespace game
