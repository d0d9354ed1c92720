/*
 * Synthesises two engine loops by adding sine partials to filtered noise, and maps speed to pitch
 * and volume. `stream` looks in a locked cache and fills an empty slot from `samples`, which
 * shapes the noise from `filtered_noise`. The pitch and volume rules touch no shared state.
 */
#include "src/bus/bus_sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

#include "engine/audio/audio_clip.h"
#include "engine/core/rng.h"

namespace game {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

// Frequency (Hz) and level of each partial of a tone.
using Partials = std::array<std::pair<double, double>, 5>;
// These frequencies, the electric ones and the 6 Hz beat are whole numbers of hertz, so each sine
// completes whole cycles in the one-second loop and meets itself at the wrap. A 36.5 Hz partial
// would end half a cycle off.
constexpr Partials DIESEL = {{{36.0, 0.5}, {72.0, 0.35}, {108.0, 0.22}, {144.0, 0.12}, {216.0, 0.06}}};
constexpr Partials ELECTRIC = {{{700.0, 0.25}, {1050.0, 0.12}, {1400.0, 0.08}, {2100.0, 0.04}, {120.0, 0.15}}};

double tone(const Partials& partials, double t) {
    double sum = 0.0;
    for (const auto& [f, a] : partials) sum += a * std::sin(TAU * f * t);
    return sum;
}

struct Cache {
    std::mutex lock;
    std::array<std::shared_ptr<const engine::audio::AudioClip>, 2> sounds;  // gas, electric
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

std::vector<double> BusSound::filtered_noise(int n, uint64_t seed, double smoothing) {
    std::vector<double> out(static_cast<size_t>(std::max(n, 0)));
    engine::Rng rng(seed);
    double v = 0.0;
    for (double& s : out) {
        // Moves the share `smoothing` of the way to a new random value: a smaller share gives
        // duller, weaker noise, and a share from 0 to 1 keeps v within ±1.
        v += (rng.range(-1.0, 1.0) - v) * smoothing;
        s = v;
    }
    // The loop's seam: its last samples move toward its first.
    if (n >= LOOP_BLEND) {
        for (int i = 0; i < LOOP_BLEND; ++i) {
            double& s = out[static_cast<size_t>(n - LOOP_BLEND + i)];
            s += (out[static_cast<size_t>(i)] - s) * (static_cast<double>(i) / LOOP_BLEND);
        }
    }
    return out;
}

std::vector<int16_t> BusSound::samples(bool electric) {
    const std::vector<double> noise = electric ? filtered_noise(RATE, 11, 0.3) : filtered_noise(RATE, 7, 0.08);
    std::vector<int16_t> out;
    out.reserve(noise.size());
    for (int i = 0; i < RATE; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double n = noise[static_cast<size_t>(i)];
        double s = 0.0;
        if (electric) {
            s = (tone(ELECTRIC, t) + n * 0.25) * 0.7;
        } else {
            const double beat = 0.75 + 0.25 * std::sin(TAU * 6.0 * t);  // the engine's 6 Hz throb
            // The diesel levels sum to 1.25, so the bound is (1.25 * 0.45 + 0.9) * 0.8 = 1.17,
            // above full scale; the clamp below keeps the cast in range.
            s = (tone(DIESEL, t) * beat * 0.45 + n * 0.9) * 0.8;
        }
        // Truncated toward zero, as a cast does.
        out.push_back(static_cast<int16_t>(std::clamp(s, -1.0, 1.0) * FULL_SCALE));
    }
    return out;
}

std::shared_ptr<const engine::audio::AudioClip> BusSound::stream(bool electric) {
    Cache& c = cache();
    // Held while the clip is made, so two threads' first calls cannot both build it.
    std::lock_guard guard(c.lock);
    auto& slot = c.sounds[electric ? 1 : 0];
    if (!slot) {
        engine::audio::AudioClipSettings settings;
        settings.rate = RATE;
        settings.loop_begin = 0;
        settings.loop_end = RATE;
        slot = engine::audio::AudioClip::from_pcm16(samples(electric), settings);
    }
    return slot;
}

void BusSound::clear() {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    // Drops only the cache's references: a clip still held elsewhere lives on, and the next
    // `stream` makes a new one.
    for (auto& s : c.sounds) s.reset();
}

double BusSound::pitch_for(double speed, bool electric) {
    // Electric goes from 0.35 at rest to 1.4 at 11.55 m/s, diesel from 0.8 to 1.6 at 11.2 m/s.
    return electric ? std::clamp(0.35 + speed / 11.0, 0.35, 1.4) : std::clamp(0.8 + speed / 14.0, 0.8, 1.6);
}

double BusSound::volume_db(double speed, bool accelerating, bool electric) {
    if (electric) return -14.0 + std::min(speed, 11.0) * 0.6;
    return accelerating ? -3.0 : -6.0;
}

}  // namespace game
