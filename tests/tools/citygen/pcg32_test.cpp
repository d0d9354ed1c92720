#include "tools/citygen/pcg32.h"

#include <gtest/gtest.h>

namespace citygen {
namespace {

// The reference outputs of PCG32 seeded with (42, 54): a port that drifts from them would
// give every machine a different city.
TEST(Pcg32, MatchesReferenceSequence) {
    Pcg32 rng(42, 54);
    EXPECT_EQ(rng.next_u32(), 0xa15c02b7U);
    EXPECT_EQ(rng.next_u32(), 0x7b47f409U);
    EXPECT_EQ(rng.next_u32(), 0xba1d3330U);
    EXPECT_EQ(rng.next_u32(), 0x83d2f293U);
}

TEST(Pcg32, DrawsStayInTheirRanges) {
    Pcg32 rng(7);
    bool saw_lo = false;
    bool saw_hi = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = rng.range(3, 5);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 5);
        saw_lo = saw_lo || v == 3;
        saw_hi = saw_hi || v == 5;
        const double u = rng.uniform(-2.0, 1.0);
        ASSERT_GE(u, -2.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_TRUE(saw_lo && saw_hi);
    EXPECT_EQ(rng.range(4, 4), 4);
    EXPECT_EQ(rng.range(4, 1), 4);
}

TEST(Fnv1a64, MatchesReferenceValues) {
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
}

}  // namespace
}  // namespace citygen
