#pragma once
// A small seedable generator (PCG32, XSH-RR output) with its own uniform draws, so that the
// demo city comes out the same on every machine and standard library.

#include <cstdint>
#include <string_view>

namespace citygen {

class Pcg32 {
public:
    explicit Pcg32(std::uint64_t seed, std::uint64_t stream = 54) { reseed(seed, stream); }

    void reseed(std::uint64_t seed, std::uint64_t stream = 54) {
        state = 0;
        increment = (stream << 1U) | 1U;
        (void)next_u32();
        state += seed;
        (void)next_u32();
    }

    [[nodiscard]] std::uint32_t next_u32() {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ULL + increment;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
        const auto rot = static_cast<std::uint32_t>(old >> 59U);
        return (xorshifted >> rot) | (xorshifted << ((32U - rot) & 31U));
    }

    // Uniform in [0, 1), 32 bits of resolution.
    [[nodiscard]] double uniform() { return next_u32() * (1.0 / 4294967296.0); }
    // Uniform in [lo, hi).
    [[nodiscard]] double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform whole number in [lo, hi], both included; lo when hi < lo.
    [[nodiscard]] int range(int lo, int hi) {
        if (hi <= lo) return lo;
        const auto span = static_cast<std::uint64_t>(hi - lo) + 1U;
        return lo + static_cast<int>((static_cast<std::uint64_t>(next_u32()) * span) >> 32U);
    }
    // True with probability p.
    [[nodiscard]] bool chance(double p) { return uniform() < p; }

private:
    std::uint64_t state = 0;
    std::uint64_t increment = 0;
};

// 64-bit FNV-1a over the bytes of a text: the stable hash behind every derived seed.
[[nodiscard]] constexpr std::uint64_t fnv1a64(std::string_view text,
                                              std::uint64_t basis = 14695981039346656037ULL) {
    std::uint64_t h = basis;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

// Folds a number into a running FNV-1a hash, byte by byte (little-endian).
[[nodiscard]] constexpr std::uint64_t fnv1a64_mix(std::uint64_t h, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        h ^= (value >> (8 * i)) & 0xFFU;
        h *= 1099511628211ULL;
    }
    return h;
}

}  // namespace citygen
