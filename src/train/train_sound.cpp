#include "src/train/train_sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <map>
#include <mutex>
#include <numbers>
#include <random>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace game {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

int16_t stored(double s) { return static_cast<int16_t>(std::clamp(s, -1.0, 1.0) * TrainSound::FULL_SCALE); }

int sample_count(double seconds) { return static_cast<int>(std::lround(seconds * TrainSound::RATE)); }

// Sample n - L + i moves toward sample i by i ÷ L, so that the loop's seam does not click.
void blend_loop(std::vector<double>& v, int length) {
    const int n = static_cast<int>(v.size());
    if (length <= 0 || length > n) return;
    for (int i = 0; i < length; ++i) {
        double& s = v[static_cast<size_t>(n - length + i)];
        s += (v[static_cast<size_t>(i)] - s) * (static_cast<double>(i) / length);
    }
}

std::vector<int16_t> to_pcm(const std::vector<double>& v) {
    std::vector<int16_t> out;
    out.reserve(v.size());
    for (const double s : v) out.push_back(stored(s));
    return out;
}

std::shared_ptr<const engine::audio::AudioClip> clip_of(std::vector<int16_t> samples, int64_t loop_begin = 0) {
    engine::audio::AudioClipSettings settings;
    settings.rate = TrainSound::RATE;
    settings.loop_begin = loop_begin;
    return engine::audio::AudioClip::from_pcm16(std::move(samples), settings);
}

struct Cache {
    std::mutex lock;
    std::map<std::string_view, std::shared_ptr<const engine::audio::AudioClip>> sounds;
};

Cache& cache() {
    static Cache c;
    return c;
}

std::shared_ptr<const engine::audio::AudioClip> cached(std::string_view kind, std::vector<int16_t> (*make)(),
                                                       int64_t loop_begin = 0) {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    auto& slot = c.sounds[kind];
    if (!slot) slot = clip_of(make(), loop_begin);
    return slot;
}

}  // namespace

void TrainSound::clear() {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    c.sounds.clear();
}

// The loop's end is blended toward its first ROLLING_BLEND samples, so it runs on into the sample
// after them: the loop jumps back there, not to the very start, which would click.
std::shared_ptr<const engine::audio::AudioClip> TrainSound::rolling_stream() {
    return cached("rolling", &rolling_samples, ROLLING_BLEND);
}
std::shared_ptr<const engine::audio::AudioClip> TrainSound::horn_stream() { return cached("horn", &horn_samples); }
std::shared_ptr<const engine::audio::AudioClip> TrainSound::chime_stream() { return cached("chime", &chime_samples); }
std::shared_ptr<const engine::audio::AudioClip> TrainSound::bell_stream() { return cached("bell", &bell_samples); }

std::vector<int16_t> TrainSound::rolling_samples() {
    const int n = sample_count(ROLLING_LENGTH);
    std::vector<double> v(static_cast<size_t>(n));
    // The same loop from run to run: mt19937's output is fixed by the standard, and it is mapped
    // to [-1, 1] here rather than by a distribution, whose output each library chooses.
    std::mt19937 random(42);
    const auto r = [&random] { return static_cast<double>(random()) / 4294967295.0 * 2.0 - 1.0; };
    constexpr std::array<double, 4> KNOCKS = {0.1, 0.22, 1.1, 1.22};  // s: the rail joints under the bogies
    double lp = 0.0, lp2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        lp += (r() - lp) * 0.05;
        lp2 += (lp - lp2) * 0.1;
        double s = lp2 * 2.2;
        for (const double knock : KNOCKS) {
            const double dt = t - knock;
            if (dt >= 0.0 && dt < 0.08) s += std::sin(TAU * 95.0 * dt) * std::exp(-60.0 * dt) * 0.55;
        }
        s += 0.025 * std::sin(TAU * 620.0 * t) + 0.01 * std::sin(TAU * 1240.0 * t);
        v[static_cast<size_t>(i)] = s;
    }
    blend_loop(v, ROLLING_BLEND);
    return to_pcm(v);
}

std::vector<int16_t> TrainSound::horn_samples() {
    const int n = sample_count(2.0 * HORN_TONE + HORN_TAIL);
    const double end = 2.0 * HORN_TONE + HORN_TAIL;
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const bool second = t >= HORN_TONE;
        const double f = second ? 466.0 : 370.0;
        const double wave = std::sin(TAU * f * t) + std::sin(TAU * 3.0 * f * t) / 3.0 + std::sin(TAU * 5.0 * f * t) / 5.0 +
                            std::sin(TAU * 7.0 * f * t) / 7.0;
        const double tau = second ? t - HORN_TONE : t;
        const double rise = std::min(tau / 0.04, 1.0);
        // The first tone falls to zero over its last 50 ms; the second holds on through the tail
        // and fades out over it, from the level it reached, so the sound never restarts.
        const double fall = second ? std::clamp((end - t) / HORN_TAIL, 0.0, 1.0) : std::min((HORN_TONE - tau) / 0.05, 1.0);
        v[static_cast<size_t>(i)] = wave * 0.45 * std::max(rise * fall, 0.0);
    }
    return to_pcm(v);
}

std::vector<int16_t> TrainSound::chime_samples() {
    const int n = sample_count(CHIME_LENGTH);
    constexpr std::array<std::pair<double, double>, 3> NOTES = {{{0.0, 392.0}, {0.35, 523.25}, {0.7, 659.25}}};
    constexpr std::array<std::pair<double, double>, 3> PARTIALS = {{{1.0, 1.0}, {2.0, 0.3}, {3.01, 0.12}}};  // × f, level
    std::vector<double> v(static_cast<size_t>(n), 0.0);
    for (const auto& [start, f] : NOTES) {
        // Each partial turns as a phasor and the decay as a factor, sample by sample: the same
        // values as sin and exp to well within one stored step, at a fraction of their cost.
        const int first = static_cast<int>(std::ceil(start * RATE - 1e-9));
        if (first >= n) continue;
        const double dt0 = static_cast<double>(first) / RATE - start;
        std::array<std::complex<double>, 3> phase{}, turn{};
        for (size_t k = 0; k < PARTIALS.size(); ++k) {
            const double w = TAU * PARTIALS[k].first * f;
            phase[k] = std::polar(1.0, w * dt0);
            turn[k] = std::polar(1.0, w / RATE);
        }
        double decay = std::exp(-2.2 * dt0);
        const double fade = std::exp(-2.2 / RATE);
        for (int i = first; i < n; ++i) {
            const double dt = static_cast<double>(i) / RATE - start;
            double note = 0.0;
            for (size_t k = 0; k < PARTIALS.size(); ++k) {
                note += PARTIALS[k].second * phase[k].imag();
                phase[k] *= turn[k];
            }
            v[static_cast<size_t>(i)] += note * decay * std::min(dt / 0.005, 1.0) * 0.3;
            decay *= fade;
        }
    }
    return to_pcm(v);
}

std::vector<int16_t> TrainSound::bell_samples() {
    const int n = RATE / 2;
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        v[static_cast<size_t>(i)] = (std::sin(TAU * 1250.0 * t) + 0.5 * std::sin(TAU * 2710.0 * t)) * std::exp(-9.0 * t) * 0.4;
    }
    return to_pcm(v);
}

}  // namespace game
