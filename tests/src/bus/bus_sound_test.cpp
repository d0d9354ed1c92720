// The buses' generated engine sounds and the pitch and volume a bus's speed gives its voice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/audio/audio_clip.h"
#include "src/bus/bus_sound.h"

namespace game {
namespace {

// Checks the two engine loops made in code, one per kind of bus, and the functions that turn a
// speed into pitch and volume. The clips come from a static cache shared by all callers, so this
// test empties it before and after itself to see both the sharing and the rebuilding. The other
// tests work on raw samples, filtered noise and plain numbers, and do not ask for a cached clip.
TEST(BusSoundTest, EachKindIsMadeOnceAsAOneSecondLoopAndMadeAgainAfterClear) {
    BusSound::clear();
    const auto gas = BusSound::stream(false);
    const auto electric = BusSound::stream(true);
    ASSERT_TRUE(gas && electric);
    EXPECT_EQ(BusSound::stream(false), gas) << "shared by every voice";
    EXPECT_NE(gas, electric);
    for (const auto& clip : {gas, electric}) {
        EXPECT_EQ(clip->rate(), 22050);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frames(), 22050);
        EXPECT_EQ(clip->loop_begin(), 0);
        EXPECT_EQ(clip->loop_end(), 22050);
    }
    BusSound::clear();
    EXPECT_NE(BusSound::stream(false), gas) << "made again after the cache is emptied";
    BusSound::clear();
}

TEST(BusSoundTest, SamplesStayWithinFullScaleTheSameFromRunToRunAndTheKindsDiffer) {
    for (const bool electric : {false, true}) {
        const std::vector<int16_t> s = BusSound::samples(electric);
        ASSERT_EQ(s.size(), 22050U);
        // std::abs works on an int here, so a sample of -32768 becomes 32768 and fails the check
        // instead of overflowing 16 bits.
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int16_t v) { return std::abs(v) <= 32000; }));
        // A second call has to give identical samples, which holds only while the noise draws
        // start from a fixed seed.
        EXPECT_EQ(s, BusSound::samples(electric));
        const int16_t peak = *std::max_element(s.begin(), s.end());
        EXPECT_GT(peak, 3000) << "an audible level";
    }
    EXPECT_NE(BusSound::samples(false), BusSound::samples(true));
}

TEST(BusSoundTest, TheNoiseEndIsBlendedTowardItsStart) {
    // 199 samples are fewer than the 200 that the blend covers, so this short run comes back as
    // drawn. With the same seed and coefficient it must equal the opening of the long run below.
    const std::vector<double> raw = [] {
        // The same noise unblended: a one-pole low-pass of the same seeded draws.
        std::vector<double> n = BusSound::filtered_noise(199, 7, 0.08);
        return n;
    }();
    const std::vector<double> n = BusSound::filtered_noise(22050, 7, 0.08);
    ASSERT_EQ(n.size(), 22050U);
    for (size_t i = 0; i < raw.size(); ++i) EXPECT_DOUBLE_EQ(n[i], raw[i]) << "the start is left as drawn";
    // Sample n - 200 + i moved toward sample i by i / 200: the last one lies within 1/200 of a
    // full swing of sample 199.
    EXPECT_LE(std::abs(n.back() - n[199]), 0.01);
}

TEST(BusSoundTest, PitchAndVolumeFollowTheSpeed) {
    struct Case {
        double speed;
        bool electric;
        double pitch;
    };
    // The diesel pitch is 0.8 plus speed / 14, held at 1.6: 7 m/s gives 1.3 and 11.2 m/s just
    // reaches the ceiling. The electric one is 0.35 plus speed / 11, held at 1.4, which it reaches
    // at 11.55 m/s.
    for (const Case c : {Case{0.0, false, 0.8}, Case{7.0, false, 1.3}, Case{11.2, false, 1.6}, Case{20.0, false, 1.6},
                         Case{0.0, true, 0.35}, Case{5.5, true, 0.85}, Case{11.55, true, 1.4}, Case{30.0, true, 1.4}}) {
        EXPECT_NEAR(BusSound::pitch_for(c.speed, c.electric), c.pitch, 1e-9) << c.speed << (c.electric ? " electric" : " diesel");
    }
    // The diesel level is the same at 0 and 14 m/s, and a false second argument costs it 3 dB. The
    // electric level grows with speed instead, from -11 dB at 5 m/s to -7.4 dB at 20 m/s.
    EXPECT_DOUBLE_EQ(BusSound::volume_db(0.0, true, false), -3.0);
    EXPECT_DOUBLE_EQ(BusSound::volume_db(14.0, true, false), -3.0);
    EXPECT_DOUBLE_EQ(BusSound::volume_db(5.0, false, false), -6.0);
    EXPECT_DOUBLE_EQ(BusSound::volume_db(0.0, true, true), -14.0);
    EXPECT_NEAR(BusSound::volume_db(20.0, false, true), -7.4, 1e-9);
    EXPECT_NEAR(BusSound::volume_db(5.0, false, true), -11.0, 1e-9);
}

}  // namespace
}  // namespace game
