// The horn: two tones of the right pitch, made of odd harmonics, faded at their ends, shared.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "engine/audio/audio_clip.h"
#include "src/train/train_sound.h"

namespace game {
namespace {

// Magnitude of the frequency `hz` over samples [from, from + n).
double level_at(const engine::audio::AudioClip& clip, int64_t from, int64_t n, double hz) {
    std::complex<double> sum = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / clip.rate();
        sum += static_cast<double>(clip.samples()[from + i]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * t);
    }
    return std::abs(sum) / n;
}

TEST(TrainSound, TheHornIsTwoTonesOfOddHarmonicsFadedAtTheirEnds) {
    const auto horn = TrainSound::horn_stream();
    ASSERT_TRUE(horn);
    EXPECT_EQ(horn, TrainSound::horn_stream());  // made once
    EXPECT_EQ(horn->channels(), 1);
    const int64_t tone = static_cast<int64_t>(TrainSound::HORN_TONE * horn->rate());
    ASSERT_EQ(horn->frames(), 2 * tone);

    // The middle 0.2 s of each tone: its own fundamental and third harmonic, no second, and the
    // other tone's fundamental far below.
    const int64_t n = horn->rate() / 5;
    for (const auto& [from, hz, other] : {std::tuple{tone / 2 - n / 2, 370.0, 466.0}, std::tuple{tone + tone / 2 - n / 2, 466.0, 370.0}}) {
        const double fundamental = level_at(*horn, from, n, hz);
        EXPECT_GT(fundamental, 3000.0) << hz;
        EXPECT_NEAR(level_at(*horn, from, n, 3.0 * hz) / fundamental, 1.0 / 3.0, 0.03) << hz;
        EXPECT_LT(level_at(*horn, from, n, 2.0 * hz), fundamental * 0.02) << hz;
        EXPECT_LT(level_at(*horn, from, n, other), fundamental * 0.05) << hz;
    }
    // Silent at both ends of each tone, never clipped.
    for (const int64_t at : {int64_t{0}, tone - 1, tone, 2 * tone - 1}) EXPECT_EQ(horn->samples()[at], 0) << at;
    int16_t peak = 0;
    for (int64_t i = 0; i < horn->frames(); ++i) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(horn->samples()[i])));
    EXPECT_LT(peak, 32767);
    EXPECT_GT(peak, 0.5 * 32767);
}

}  // namespace
}  // namespace game
