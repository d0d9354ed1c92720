// The trains' generated sounds: the horn's two tones of odd harmonics, their lengths and format, the shared cache, a loop seam that does
// not click, and a horn whose end fades out instead of starting again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <tuple>
#include <cstdlib>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "src/train/train_sound.h"

namespace game {
namespace {

int at(double seconds) { return static_cast<int>(std::lround(seconds * TrainSound::RATE)); }

// Root mean square of the samples in [from, to) s.
double rms(const std::vector<int16_t>& s, double from, double to) {
    double sum = 0.0;
    const int a = at(from), b = std::min(at(to), static_cast<int>(s.size()));
    for (int i = a; i < b; ++i) sum += double(s[static_cast<size_t>(i)]) * s[static_cast<size_t>(i)];
    return b > a ? std::sqrt(sum / (b - a)) : 0.0;
}

int largest_step(const std::vector<int16_t>& s, double from, double to) {
    int best = 0;
    const int a = at(from), b = std::min(at(to), static_cast<int>(s.size()));
    for (int i = std::max(a, 1); i < b; ++i) best = std::max(best, std::abs(s[static_cast<size_t>(i)] - s[static_cast<size_t>(i) - 1]));
    return best;
}

// Magnitude of the frequency `hz` over samples [from, from + n).
double level_at(const std::vector<int16_t>& s, int from, int n, double hz) {
    std::complex<double> sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / TrainSound::RATE;
        sum += static_cast<double>(s[static_cast<size_t>(from + i)]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * t);
    }
    return std::abs(sum) / n;
}

TEST(TrainSound, TheHornIsTwoTonesOfOddHarmonics) {
    const std::vector<int16_t> horn = TrainSound::horn_samples();
    // The steady part of each tone: its own fundamental and third harmonic, no second, and the
    // other tone's fundamental far below.
    const int n = at(0.15);
    for (const auto& [from, hz, other] : {std::tuple{at(0.05), 370.0, 466.0}, std::tuple{at(0.30), 466.0, 370.0}}) {
        const double fundamental = level_at(horn, from, n, hz);
        EXPECT_GT(fundamental, 3000.0) << hz;
        EXPECT_NEAR(level_at(horn, from, n, 3.0 * hz) / fundamental, 1.0 / 3.0, 0.03) << hz;
        EXPECT_LT(level_at(horn, from, n, 2.0 * hz), fundamental * 0.02) << hz;
        EXPECT_LT(level_at(horn, from, n, other), fundamental * 0.05) << hz;
    }
    // Silent where each tone starts.
    EXPECT_EQ(horn[0], 0);
    EXPECT_LE(std::abs(int(horn[static_cast<size_t>(at(0.25))])), 20);
}

TEST(TrainSound, EachSoundHasItsLengthAndNoStoredSampleAboveFullScale) {
    struct Case {
        const char* kind;
        std::vector<int16_t> samples;
        int frames;
    };
    const std::vector<Case> cases = {{"rolling", TrainSound::rolling_samples(), 2 * 22050},
                                     {"horn", TrainSound::horn_samples(), at(0.6)},
                                     {"chime", TrainSound::chime_samples(), at(2.2)},
                                     {"bell", TrainSound::bell_samples(), 22050 / 2}};
    for (const Case& c : cases) {
        ASSERT_EQ(static_cast<int>(c.samples.size()), c.frames) << c.kind;
        int loudest = 0;
        for (const int16_t s : c.samples) loudest = std::max(loudest, std::abs(int(s)));
        EXPECT_LE(loudest, 32000) << c.kind;
        EXPECT_GT(loudest, 3000) << c.kind << " is all but silent";
    }
    // The rolling sound is the same from run to run.
    EXPECT_EQ(TrainSound::rolling_samples(), cases[0].samples);
}

TEST(TrainSound, TheStreamsAreMadeOnceAndSharedUntilCleared) {
    TrainSound::clear();
    const auto horn = TrainSound::horn_stream();
    ASSERT_TRUE(horn);
    EXPECT_EQ(horn->rate(), 22050);
    EXPECT_EQ(horn->channels(), 1);
    EXPECT_EQ(TrainSound::horn_stream(), horn);
    EXPECT_NE(TrainSound::bell_stream(), horn);
    TrainSound::clear();
    const auto again = TrainSound::horn_stream();
    ASSERT_TRUE(again);
    EXPECT_NE(again, horn);
    EXPECT_EQ(again->frames(), horn->frames());
    TrainSound::clear();
}

TEST(TrainSound, TheHornsEndFadesOutWithoutAJumpNorARestart) {
    const std::vector<int16_t> horn = TrainSound::horn_samples();
    // The loudest tone's own step, on its steady part; nothing anywhere steps further.
    const int tone_step = largest_step(horn, 0.30, 0.45);
    ASSERT_GT(tone_step, 0);
    EXPECT_LE(largest_step(horn, 0.0, 0.6), tone_step);
    // The level over 10 ms windows never climbs back once the second tone has risen, and falls
    // through the last 0.1 s to silence.
    double previous = rms(horn, 0.30, 0.31);
    for (double t = 0.31; t + 0.01 <= 0.6 + 1e-9; t += 0.01) {
        const double level = rms(horn, t, t + 0.01);
        ASSERT_LE(level, previous * 1.05 + 1.0) << "the horn grows again at " << t << " s";
        previous = level;
    }
    EXPECT_GT(rms(horn, 0.48, 0.5), 0.5 * rms(horn, 0.3, 0.45));  // still sounding when the tail begins
    EXPECT_LT(rms(horn, 0.59, 0.6), 0.1 * rms(horn, 0.3, 0.45));
    EXPECT_LE(std::abs(int(horn.back())), 20);
    // Two tones: the first falls silent at 0.25 s where the second starts.
    EXPECT_LT(rms(horn, 0.245, 0.255), 0.3 * rms(horn, 0.1, 0.2));
}

TEST(TrainSound, TheLoopsJoinTheirEndToTheirStartAndTheBellDiesAwayBetweenStrikes) {
    const std::vector<int16_t> rolling = TrainSound::rolling_samples();
    // The seam, from the last sample to where the loop jumps back, steps no further than the
    // sound does inside.
    TrainSound::clear();
    const auto clip = TrainSound::rolling_stream();
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->loop_begin(), TrainSound::ROLLING_BLEND);
    const int seam = std::abs(rolling[static_cast<size_t>(clip->loop_begin())] - rolling.back());
    EXPECT_LE(seam, largest_step(rolling, 0.3, 1.0));
    TrainSound::clear();
    const std::vector<int16_t> bell = TrainSound::bell_samples();
    EXPECT_GT(rms(bell, 0.0, 0.05), 20.0 * rms(bell, 0.45, 0.5));
    // The chime's three notes strike at 0, 0.35 and 0.7 s.
    const std::vector<int16_t> chime = TrainSound::chime_samples();
    for (const double strike : {0.35, 0.7}) {
        EXPECT_GT(rms(chime, strike + 0.005, strike + 0.03), 1.3 * rms(chime, strike - 0.03, strike - 0.005)) << strike;
    }
}

}  // namespace
}  // namespace game
