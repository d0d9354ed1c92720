// The wallet panel's two sounds, synthesised once per run: a till on gains (two clicks and two
// bell strikes) and a two-note drop on spending.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "src/ui/wallet_hud.h"

namespace game {
namespace {

// One decaying sine of a strike; decay is the time in seconds it takes to fall to 1/e.
struct Partial {
    double hz, amplitude, decay;
};

// Sums the partials tau seconds after the strike and gives 0 before it, so a caller can add up
// strikes with different starts. The 2 ms ramp softens the onset.
template <size_t N>
double bell(double tau, const Partial (&partials)[N]) {
    if (tau < 0.0) return 0.0;
    double sum = 0.0;
    for (const Partial& p : partials) sum += std::sin(2.0 * M_PI * p.hz * tau) * p.amplitude * std::exp(-tau / p.decay);
    return std::min(tau / 0.002, 1.0) * sum;
}

// To 16 bits at the given peak, truncated towards zero.
std::shared_ptr<const engine::audio::AudioClip> normalised(const std::vector<double>& samples, double peak) {
    double largest = 0.0;
    for (const double s : samples) largest = std::max(largest, std::abs(s));
    // The floor avoids dividing by zero on a silent clip. With a peak of 0.5 the loudest sample
    // becomes 16383.
    const double gain = peak / std::max(largest, 0.000001);
    std::vector<std::int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>(std::clamp(samples[i] * gain, -1.0, 1.0) * 32767.0);
    }
    engine::audio::AudioClipSettings settings;
    settings.channels = 1;
    settings.rate = WalletHud::SOUND_RATE;
    return engine::audio::AudioClip::from_pcm16(std::move(pcm), settings);
}

std::shared_ptr<const engine::audio::AudioClip> make_cash() {
    constexpr int COUNT = 13671;
    constexpr Partial FIRST[] = {{2093.0, 0.5, 0.22}, {2637.0, 0.35, 0.18}, {4200.0, 0.14, 0.08}};
    constexpr Partial SECOND[] = {{3136.0, 0.42, 0.26}, {4699.0, 0.12, 0.1}};
    std::vector<double> out(COUNT);
    // A fixed seed gives the same noise at each run.
    int64_t state = 12345;
    for (int i = 0; i < COUNT; ++i) {
        const double t = i / static_cast<double>(WalletHud::SOUND_RATE);
        // The mask keeps the state within 31 bits, so the next product stays inside 64 bits and
        // the noise within -1 to 1.
        state = (state * 1103515245 + 12345) & 2147483647;
        const double noise = static_cast<double>(state) / 2147483647.0 * 2.0 - 1.0;
        double clicks = noise * 0.5 * std::exp(-t / 0.004);
        // The second click starts 35 ms in and is softer; the bells follow at 50 and 130 ms.
        if (t > 0.035) clicks += noise * 0.3 * std::exp(-(t - 0.035) / 0.004);
        out[static_cast<size_t>(i)] = clicks + bell(t - 0.05, FIRST) + bell(t - 0.13, SECOND);
    }
    return normalised(out, 0.5);
}

std::shared_ptr<const engine::audio::AudioClip> make_spend() {
    constexpr int COUNT = 4410;
    std::vector<double> out(COUNT);
    for (int i = 0; i < COUNT; ++i) {
        const double t = i / static_cast<double>(WalletHud::SOUND_RATE);
        const bool first = t < 0.08;
        const double f = first ? 784.0 : 523.0;
        // Time restarts with the second note, so the 4 ms attack and the decay run again from its
        // start.
        const double t0 = first ? t : t - 0.08;
        const double envelope = std::min(t0 / 0.004, 1.0) * std::exp(-t0 / 0.05);
        // The phase runs on the clip's own time.
        out[static_cast<size_t>(i)] = (std::sin(2.0 * M_PI * f * t) + 0.25 * std::sin(2.0 * M_PI * 3.0 * f * t)) * envelope;
    }
    return normalised(out, 0.3);
}

}  // namespace

// The static is built on the first call, which bears the cost of the synthesis; later calls share
// the same clip.
std::shared_ptr<const engine::audio::AudioClip> WalletHud::cash_sound() {
    static const std::shared_ptr<const engine::audio::AudioClip> clip = make_cash();
    return clip;
}

std::shared_ptr<const engine::audio::AudioClip> WalletHud::spend_sound() {
    static const std::shared_ptr<const engine::audio::AudioClip> clip = make_spend();
    return clip;
}

}  // namespace game
