/*
 * Measures time on the steady clock, either from a launch moment kept in a function-local static
 * or from the clock's own epoch. The first use of launch() fixes that moment for the rest of the
 * run.
 */
#include "engine/os/clock.h"

#include <chrono>

namespace engine::os {
namespace {

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point launch() {
    // A function-local static is initialised once, thread-safely, on first use.
    static const SteadyClock::time_point moment = SteadyClock::now();
    return moment;
}

}  // namespace

void Clock::start() { (void)launch(); }

std::int64_t Clock::usec_since_launch() {
    // Taken before now() is read, so that even a first call cannot give a negative span.
    const SteadyClock::time_point origin = launch();
    return std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - origin).count();
}

// The division drops the remainder: 1999 µs give 1 ms.
std::int64_t Clock::msec_since_launch() { return usec_since_launch() / 1000; }

std::int64_t Clock::now_usec() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

}  // namespace engine::os
