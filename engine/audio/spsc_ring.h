#pragma once
// Engine-internal: a fixed-capacity ring of values between exactly one producer thread and
// one consumer thread, without locks. The storage is made once; push and pop never allocate.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace engine::audio::detail {

template <typename T>
class SpscRing {
public:
    explicit SpscRing(size_t capacity) : slots_(capacity + 1) {}

    // Producer side. Returns how many of the values went in (the rest did not fit).
    size_t push(const T* values, size_t count) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        const size_t n = std::min(count, free_from(head, tail));
        for (size_t i = 0; i < n; ++i) slots_[(head + i) % slots_.size()] = values[i];
        head_.store((head + n) % slots_.size(), std::memory_order_release);
        return n;
    }
    [[nodiscard]] size_t free_space() const {
        return free_from(head_.load(std::memory_order_relaxed), tail_.load(std::memory_order_acquire));
    }

    // Consumer side. Returns how many values came out.
    size_t pop(T* out, size_t count) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t head = head_.load(std::memory_order_acquire);
        const size_t n = std::min(count, used_from(head, tail));
        for (size_t i = 0; i < n; ++i) out[i] = slots_[(tail + i) % slots_.size()];
        tail_.store((tail + n) % slots_.size(), std::memory_order_release);
        return n;
    }
    [[nodiscard]] size_t size() const {
        return used_from(head_.load(std::memory_order_acquire), tail_.load(std::memory_order_relaxed));
    }

    [[nodiscard]] size_t capacity() const { return slots_.size() - 1; }

private:
    [[nodiscard]] size_t used_from(size_t head, size_t tail) const {
        return (head + slots_.size() - tail) % slots_.size();
    }
    [[nodiscard]] size_t free_from(size_t head, size_t tail) const { return capacity() - used_from(head, tail); }

    std::vector<T> slots_;
    alignas(64) std::atomic<size_t> head_{0};  // next slot the producer writes
    alignas(64) std::atomic<size_t> tail_{0};  // next slot the consumer reads
};

}  // namespace engine::audio::detail
