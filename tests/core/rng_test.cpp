/*
 * Pins the random generator to fixed output and checks its ranged draws, its restorable position
 * and the string hash. The generators take constant seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/core/rng.h"

using namespace engine;

TEST(Rng, MatchesTheReferencePcg32Sequence) {
    // Reference output of pcg32 seeded with (42, 54), as published with the generator.
    Rng rng(42, 54);
    const std::array<uint32_t, 6> expected = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t e : expected) EXPECT_EQ(rng.next_u32(), e);
}

TEST(Rng, DrawsStayInRangeAndCoverIt) {
    Rng rng(7);
    std::array<int, 6> counts{};
    // 60000 draws over six values average 10000 each with a standard deviation near 91, so a
    // margin of 400 accepts an even spread and still catches a missed or favoured value.
    for (int i = 0; i < 60000; ++i) {
        const int64_t v = rng.range_int(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        ++counts[static_cast<size_t>(v - 1)];
        const double d = rng.range(-2.0, 3.0);
        ASSERT_GE(d, -2.0);
        ASSERT_LT(d, 3.0);
    }
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);
}

TEST(Rng, APositionSetBackReplaysTheSameDraws) {
    Rng rng(123);
    for (int i = 0; i < 5; ++i) (void)rng.next_u32();
    const uint64_t saved = rng.position();
    std::array<double, 4> first{};
    for (double& d : first) d = rng.next_double();
    // Seeded differently, so the replay can only match if the restored position replaces what 999
    // set up.
    Rng other(999);
    other.set_position(saved);
    for (double d : first) EXPECT_EQ(other.next_double(), d);
}

TEST(StableHash, IsFnv1aOverUtf8) {
    EXPECT_EQ(stable_hash(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(stable_hash("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_NE(stable_hash("Pirmil"), stable_hash("pirmil"));
    static_assert(stable_hash("é") != stable_hash("e"));
}
