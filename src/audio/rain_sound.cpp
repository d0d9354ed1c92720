/*
 * Synthesises two seamless rain loops and fades them in and out. The sample builders fill plain
 * buffers, clip_of makes them loopable and the accessors keep one shared clip of each. Each frame,
 * step asks the rules for two target gains, moves the current gains toward them and drives the
 * matching player; index 0 is the rain and 1 the tin roof throughout.
 */
#include "src/audio/rain_sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "src/services/audio_buses.h"

namespace game {
namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

std::shared_ptr<const engine::audio::AudioClip> clip_of(const std::vector<double>& v) {
    // The loop's tail fades into its head so that the seam does not click.
    const int blend = RainSound::RATE / 4;
    std::vector<double> s = v;
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < blend && i < n; ++i) {
        double& tail = s[static_cast<size_t>(n - blend + i)];
        // The weight climbs from 0 to almost 1 over 5512 samples, so the buffer ends close to head
        // sample 5511.
        tail += (s[static_cast<size_t>(i)] - tail) * (static_cast<double>(i) / blend);
    }
    std::vector<int16_t> pcm;
    pcm.reserve(s.size());
    // Scaling by 32000 after the clamp keeps every sample inside the 16-bit range.
    for (const double x : s) pcm.push_back(static_cast<int16_t>(std::clamp(x, -1.0, 1.0) * 32000.0));
    engine::audio::AudioClipSettings settings;
    settings.rate = RainSound::RATE;
    // Looping back to sample 5512 carries on from where the blended tail ends; going back to 0
    // would play the head twice.
    settings.loop_begin = blend;
    return engine::audio::AudioClip::from_pcm16(std::move(pcm), settings);
}

// Steady rain: pink-ish hiss (white noise through two one-pole filters) with many small
// drop ticks on top.
std::vector<double> rain_samples() {
    const int n = static_cast<int>(RainSound::LOOP_SECONDS * RainSound::RATE);
    std::vector<double> v(static_cast<size_t>(n), 0.0);
    // The fixed seed makes the loop the same on each run.
    engine::Rng rng(0x5261696eULL);
    double lp = 0.0, lp2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double white = rng.range(-1.0, 1.0);
        lp += (white - lp) * 0.35;
        lp2 += (lp - lp2) * 0.08;
        v[static_cast<size_t>(i)] = 0.45 * (lp - 0.6 * lp2);
    }
    const int drops = static_cast<int>(RainSound::LOOP_SECONDS * 900.0);
    for (int d = 0; d < drops; ++d) {
        const int at = static_cast<int>(rng.range(0.0, n - 1.0));
        const double amp = rng.range(0.02, 0.12);
        const double freq = rng.range(1800.0, 5200.0);
        // A tick lasts 110 samples, about 5 ms, by which time its envelope has fallen to roughly 1
        // percent.
        const int len = RainSound::RATE / 200;
        for (int j = 0; j < len && at + j < n; ++j) {
            const double t = static_cast<double>(j) / RainSound::RATE;
            v[static_cast<size_t>(at + j)] += amp * std::exp(-t * 900.0) * std::sin(TAU * freq * t);
        }
    }
    return v;
}

// Drops drumming on sheet metal: sparse ringing pings of a few metal modes over a low rumble.
std::vector<double> tin_samples() {
    const int n = static_cast<int>(RainSound::LOOP_SECONDS * RainSound::RATE);
    std::vector<double> v(static_cast<size_t>(n), 0.0);
    engine::Rng rng(0x54696e21ULL);
    double lp = 0.0;
    for (int i = 0; i < n; ++i) {
        lp += (rng.range(-1.0, 1.0) - lp) * 0.03;
        v[static_cast<size_t>(i)] = 0.5 * lp;
    }
    const int hits = static_cast<int>(RainSound::LOOP_SECONDS * 160.0);
    const std::array<double, 3> modes = {730.0, 1210.0, 2390.0};
    for (int h = 0; h < hits; ++h) {
        const int at = static_cast<int>(rng.range(0.0, n - 1.0));
        const double amp = rng.range(0.05, 0.22);
        const double detune = rng.range(0.92, 1.08);
        // A ping rings for 882 samples, 40 ms; one that starts near the end is cut off at the
        // buffer's edge.
        const int len = RainSound::RATE / 25;
        for (int j = 0; j < len && at + j < n; ++j) {
            const double t = static_cast<double>(j) / RainSound::RATE;
            double s = 0.0;
            for (size_t m = 0; m < modes.size(); ++m) {
                // Higher modes die faster, at 60, 100 and 140 per second, so the ring darkens as
                // it fades.
                s += std::sin(TAU * modes[m] * detune * t) * std::exp(-t * (60.0 + 40.0 * static_cast<double>(m)));
            }
            v[static_cast<size_t>(at + j)] += amp * s / 3.0;
        }
    }
    return v;
}

}  // namespace

std::shared_ptr<const engine::audio::AudioClip> RainSound::rain_loop() {
    static const std::shared_ptr<const engine::audio::AudioClip> clip = clip_of(rain_samples());
    return clip;
}

std::shared_ptr<const engine::audio::AudioClip> RainSound::tin_loop() {
    static const std::shared_ptr<const engine::audio::AudioClip> clip = clip_of(tin_samples());
    return clip;
}

// Both gains start at 0, so neither player runs until step raises one above STOPPED_AT. The first
// instance also pays for generating the loops, unless they were asked for before.
RainSound::RainSound() : Node(NODE_NAME), rng_(0x52534e44ULL) {
    set_process(true);
    engine::audio::AudioPlayerSettings settings;
    settings.bus = std::string(AudioBuses::bus(BUS));
    settings.loop = true;
    settings.volume_db = BASE_DB;
    players_[0] = std::make_unique<engine::audio::AudioPlayer>(settings);
    players_[1] = std::make_unique<engine::audio::AudioPlayer>(settings);
    players_[0]->set_clip(rain_loop());
    players_[1]->set_clip(tin_loop());
}

RainSound::~RainSound() = default;

bool RainSound::rain_playing() const { return players_[0]->is_playing(); }
bool RainSound::tin_playing() const { return players_[1]->is_playing(); }

void RainSound::step(double delta) {
    const auto [rain, tin] = RainSoundRules::gains(intensity, place);
    const std::array<double, 2> target{rain, tin};
    // At 60 frames a second this is 0.025 a frame, so a full fade takes about 0.67 s; a negative
    // delta moves nothing.
    const double move = GAIN_RATE * std::max(delta, 0.0);
    for (size_t i = 0; i < 2; ++i) {
        double& g = gain_[i];
        g = g < target[i] ? std::min(g + move, target[i]) : std::max(g - move, target[i]);
        engine::audio::AudioPlayer& player = *players_[i];
        // Leaving here also keeps log10 away from a gain of 0.
        if (g <= STOPPED_AT) {
            if (player.is_playing()) player.stop();
            continue;
        }
        // A gain of 0.5 gives about -8 - 6 = -14 dB. It is set before play so that a restart
        // begins at the faded level.
        player.set_volume_db(BASE_DB + static_cast<float>(20.0 * std::log10(g)));
        if (!player.is_playing()) player.play(static_cast<float>(rng_.range(0.0, RESTART_SPAN)));
    }
}

}  // namespace game
