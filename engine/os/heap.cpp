/*
 * Tunes glibc's allocator and reads the process's resident size from /proc. Without glibc the two
 * allocator calls are compiled out.
 */
#include "engine/os/heap.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace engine::os {

void Heap::limit_arenas(int arenas) {
#if defined(__GLIBC__)
    // A count given in the environment (MALLOC_ARENA_MAX, or glibc's tunables) is the user's.
    if (std::getenv("MALLOC_ARENA_MAX") || std::getenv("GLIBC_TUNABLES")) return;
    // Zero or a negative count leaves the allocator's own limit in place.
    if (arenas > 0) mallopt(M_ARENA_MAX, arenas);
#else
    (void)arenas;
#endif
}

std::size_t Heap::give_back() {
    const std::size_t before = resident_bytes();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    const std::size_t after = resident_bytes();
    // Other threads may allocate between the two readings; the test keeps the unsigned difference
    // from wrapping when memory grew.
    return before > after ? before - after : 0;
}

std::size_t Heap::resident_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    if (read != 2) return 0;
    const long page = sysconf(_SC_PAGESIZE);
    // statm counts in pages: 500 resident pages of 4096 bytes give 2,048,000 bytes.
    return page > 0 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(page) : 0;
}

}  // namespace engine::os
