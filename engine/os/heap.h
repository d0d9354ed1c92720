#pragma once
// The C library's heap: how many arenas its threads share, and handing freed memory back to the
// system. Loading builds hundreds of megabytes on a dozen workers and frees much of it once the
// tiles stand; without a trim those pages stay resident for the whole run. Safe from any thread.

#include <cstddef>

namespace engine::os {

class Heap {
public:
    // At most this many arenas for every thread (glibc gives up to eight per processor, each
    // keeping its own freed pages). Call before the worker threads start. A count set in the
    // environment (MALLOC_ARENA_MAX, GLIBC_TUNABLES) is left as it is.
    static constexpr int ARENAS = 4;
    static void limit_arenas(int arenas = ARENAS);
    // Gives the freed pages at the top and inside every arena back to the system; the bytes the
    // resident set shrank by (0 when the library cannot say). Costs some milliseconds.
    static std::size_t give_back();
    // Bytes resident now, from /proc/self/statm (0 when unknown).
    [[nodiscard]] static std::size_t resident_bytes();
};

}  // namespace engine::os
