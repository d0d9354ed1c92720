#pragma once
// Repeatable random draws: PCG32 (O'Neill's permuted congruential generator, XSH RR variant) with
// our own uniform draws, so the same seed gives the same city on every machine and compiler.

#include <cstdint>
#include <string_view>

namespace engine {

class Rng {
public:
    explicit Rng(uint64_t seed = 0x853c49e6748fea9bULL, uint64_t stream = 0xda3e39cb94b95bdbULL);

    void seed(uint64_t seed, uint64_t stream = 0xda3e39cb94b95bdbULL);
    [[nodiscard]] uint32_t next_u32();
    // Uniform in [0, 1).
    [[nodiscard]] double next_double();
    // Uniform in [lo, hi).
    [[nodiscard]] double range(double lo, double hi);
    // Uniform integer in [lo, hi], without modulo bias.
    [[nodiscard]] int64_t range_int(int64_t lo, int64_t hi);
    // True with probability p.
    [[nodiscard]] bool chance(double p);

    // The position in the stream: with the stream left as seeded, setting it back replays the
    // same draws (saved games keep their weather this way).
    [[nodiscard]] uint64_t position() const { return state_; }
    void set_position(uint64_t position) { state_ = position; }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 1;
};

// The game's stable text hash: 64-bit FNV-1a over the UTF-8 bytes.
[[nodiscard]] constexpr uint64_t stable_hash(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// Mixes two values into a derived seed (splitmix64 finaliser).
[[nodiscard]] constexpr uint64_t mix_seed(uint64_t a, uint64_t b) {
    uint64_t z = a + 0x9e3779b97f4a7c15ULL * (b + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace engine
