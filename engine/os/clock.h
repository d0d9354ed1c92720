#pragma once
// The monotonic clock of the run. Launch is the first use of the clock, or the explicit
// start() that main() makes first thing. Safe from any thread.

#include <cstdint>

namespace engine::os {

class Clock {
public:
    // Fixes the launch moment now, if no earlier use fixed it.
    static void start();
    // Microseconds since launch.
    [[nodiscard]] static std::int64_t usec_since_launch();
    // Milliseconds since launch.
    [[nodiscard]] static std::int64_t msec_since_launch();
    // Microseconds on the monotonic clock, from an arbitrary origin (for measuring spans).
    [[nodiscard]] static std::int64_t now_usec();
};

}  // namespace engine::os
