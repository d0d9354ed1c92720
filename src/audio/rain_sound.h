#pragma once
// RainSound: the rain's two loops, the rain itself and the drumming on a vehicle's roof, on the
// "Ambiance" bus. The rain effect sets the intensity and the place; every frame both gains move
// toward what the rules give at 1.5 per second, a loop that falls silent stops and one that comes
// back starts again somewhere in its first 4 s. The game ships no rain recordings: both loops
// are generated once, at first use.

#include <array>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_player.h"
#include "engine/core/node.h"
#include "engine/core/rng.h"
#include "src/audio/rain_sound_rules.h"

namespace game {

class RainSound : public engine::Node {
public:
    static constexpr const char* NODE_NAME = "RainSound";
    static constexpr const char* BUS = "Ambiance";
    static constexpr double GAIN_RATE = 1.5;     // per second
    static constexpr float BASE_DB = -8.0f;
    static constexpr double STOPPED_AT = 0.001;  // gain at or below which a loop stops
    static constexpr double RESTART_SPAN = 4.0;  // s: a restart begins within the first ones
    static constexpr int RATE = 22050;
    static constexpr double LOOP_SECONDS = 6.0;

    RainSound();
    ~RainSound() override;

    double intensity = 0.0;
    RainSoundRules::Place place = RainSoundRules::Place::OUTSIDE;

    // The loops' gains as they stand (rain, tin roof).
    [[nodiscard]] double rain_gain() const { return gain_[0]; }
    [[nodiscard]] double tin_gain() const { return gain_[1]; }
    [[nodiscard]] bool rain_playing() const;
    [[nodiscard]] bool tin_playing() const;
    // The generated loops (made once, shared).
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> rain_loop();
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> tin_loop();

    // One frame of `delta` seconds (the node's process).
    void step(double delta);

protected:
    void _process(double delta) override { step(delta); }

private:
    std::array<std::unique_ptr<engine::audio::AudioPlayer>, 2> players_;
    std::array<double, 2> gain_{0.0, 0.0};
    engine::Rng rng_;
};

}  // namespace game
