#pragma once
// A grid of square cells listing record indices, packed once built: the occupied cells' keys in
// ascending order, each with its run in one array of indices (ascending within a cell). Built
// on one thread, then read from any thread without allocating.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace game {

class PackedCellGrid {
public:
    explicit PackedCellGrid(double cell = 50.0) : cell_(cell) {}

    // The cell index of a world coordinate: ⌊v / cell⌋, clamped far outside any city.
    [[nodiscard]] int coord(double v) const {
        const double c = std::floor(v / cell_);
        return std::isfinite(c) ? static_cast<int>(std::clamp(c, -1e8, 1e8)) : 0;
    }
    // Adds `index` to every cell of [x0, x1] × [z0, z1] (cell indices). A range of absurdly many
    // cells is damage: the record is listed in its first cell only. Indices must come ascending.
    void add(int x0, int z0, int x1, int z1, uint32_t index) {
        if (x1 < x0 || z1 < z0) return;
        if ((static_cast<int64_t>(x1) - x0 + 1) * (static_cast<int64_t>(z1) - z0 + 1) > 10'000) x1 = x0, z1 = z0;
        for (int x = x0; x <= x1; ++x) {
            for (int z = z0; z <= z1; ++z) pending_.emplace_back(key(x, z), index);
        }
    }
    void add_point(double x, double z, uint32_t index) { add(coord(x), coord(z), coord(x), coord(z), index); }
    // Packs what was added; afterwards only reads.
    void finish() {
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        keys_.clear();
        starts_.clear();
        items_.clear();
        items_.reserve(pending_.size());
        for (const auto& [k, i] : pending_) {
            if (keys_.empty() || keys_.back() != k) {
                keys_.push_back(k);
                starts_.push_back(static_cast<uint32_t>(items_.size()));
            }
            items_.push_back(i);
        }
        starts_.push_back(static_cast<uint32_t>(items_.size()));
        keys_.shrink_to_fit();
        starts_.shrink_to_fit();
        pending_.clear();
        pending_.shrink_to_fit();
    }
    // The indices of cell (x, z), ascending; empty when none.
    [[nodiscard]] std::span<const uint32_t> cell(int x, int z) const {
        const uint64_t k = key(x, z);
        const auto it = std::lower_bound(keys_.begin(), keys_.end(), k);
        if (it == keys_.end() || *it != k) return {};
        const auto c = static_cast<std::size_t>(it - keys_.begin());
        return std::span<const uint32_t>(items_).subspan(starts_[c], starts_[c + 1] - starts_[c]);
    }
    [[nodiscard]] std::span<const uint32_t> at(double x, double z) const { return cell(coord(x), coord(z)); }
    // Calls visit(x, z, indices) for every occupied cell of [x0, x1] × [z0, z1], by column (x
    // ascending), then row (z ascending). A range wider than the occupied cells walks those
    // instead, in the same order, so that a huge rectangle costs no more than the grid.
    template <class Visit>
    void for_each_in(int x0, int z0, int x1, int z1, Visit&& visit) const {
        if (x1 < x0 || z1 < z0) return;
        const int64_t span = (static_cast<int64_t>(x1) - x0 + 1) * (static_cast<int64_t>(z1) - z0 + 1);
        if (span <= static_cast<int64_t>(keys_.size())) {
            for (int x = x0; x <= x1; ++x) {
                for (int z = z0; z <= z1; ++z) {
                    const std::span<const uint32_t> in = cell(x, z);
                    if (!in.empty()) visit(x, z, in);
                }
            }
            return;
        }
        for (std::size_t c = 0; c < keys_.size(); ++c) {
            const int x = static_cast<int>(static_cast<uint32_t>(keys_[c] >> 32) ^ 0x80000000U);
            const int z = static_cast<int>(static_cast<uint32_t>(keys_[c]) ^ 0x80000000U);
            if (x < x0 || x > x1 || z < z0 || z > z1) continue;
            visit(x, z, std::span<const uint32_t>(items_).subspan(starts_[c], starts_[c + 1] - starts_[c]));
        }
    }
    [[nodiscard]] std::size_t cell_count() const { return keys_.size(); }
    [[nodiscard]] std::size_t memory_bytes() const {
        return keys_.capacity() * sizeof(uint64_t) + starts_.capacity() * sizeof(uint32_t) +
               items_.capacity() * sizeof(uint32_t);
    }

private:
    // Column-major: keys ascend by x, then by z.
    [[nodiscard]] static uint64_t key(int x, int z) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x) ^ 0x80000000U) << 32) |
               (static_cast<uint32_t>(z) ^ 0x80000000U);
    }

    double cell_ = 50.0;
    std::vector<std::pair<uint64_t, uint32_t>> pending_;
    std::vector<uint64_t> keys_;
    std::vector<uint32_t> starts_;
    std::vector<uint32_t> items_;
};

}  // namespace game
