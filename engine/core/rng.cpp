/*
 * A small generator state, advanced by next_u32, feeds all the other draws, so the same seed and
 * the same sequence of calls repeat the same results.
 */
#include "engine/core/rng.h"

namespace engine {

Rng::Rng(uint64_t s, uint64_t stream) { seed(s, stream); }

void Rng::seed(uint64_t s, uint64_t stream) {
    state_ = 0;
    // The increment has to be odd for the state to run through its full period; stream 5 gives 11.
    inc_ = (stream << 1u) | 1u;
    (void)next_u32();
    state_ += s;
    (void)next_u32();
}

uint32_t Rng::next_u32() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

double Rng::next_double() {
    // 53 random bits from two draws.
    const uint64_t hi = next_u32() >> 5;  // 27 bits
    const uint64_t lo = next_u32() >> 6;  // 26 bits
    return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

double Rng::range(double lo, double hi) { return lo + (hi - lo) * next_double(); }

int64_t Rng::range_int(int64_t lo, int64_t hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    if (span == 0) return static_cast<int64_t>((static_cast<uint64_t>(next_u32()) << 32) | next_u32());
    // Rejection keeps the draw unbiased.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r = 0;
    // For a span of 10 the limit is 18446744073709551610, a multiple of 10, so the six values from
    // there up are redrawn.
    do {
        r = (static_cast<uint64_t>(next_u32()) << 32) | next_u32();
    } while (r >= limit);
    return lo + static_cast<int64_t>(r % span);
}

bool Rng::chance(double p) { return next_double() < p; }

}  // namespace engine
