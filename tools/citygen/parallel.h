#pragma once
// Runs fn(i) for i in [0, n) on `threads` threads. Each index is handled exactly once and
// writes only its own result slot, so the output does not depend on the thread count.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace citygen {

template <class Fn>
void parallel_for(std::size_t n, int threads, Fn fn) {
    const auto count = static_cast<std::size_t>(std::max(1, threads));
    if (count == 1 || n < 2) {
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < std::min(count, n); ++t) {
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < n; i = next++) fn(i);
        });
    }
    for (std::thread& th : pool) th.join();
}

}  // namespace citygen
