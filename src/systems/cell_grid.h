#pragma once
// A sparse grid of square cells listing record indices: a record goes into every cell its
// rectangle touches; a point query reads the one cell holding the point. Built once, then read
// from any thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"

namespace game {

class CellGrid {
public:
    explicit CellGrid(double cell = 100.0) : cell_(cell) {}

    void add(const engine::geom::Rect2& rect, uint32_t index) {
        if (rect.is_empty()) return;
        const int64_t x0 = coord(rect.min.x), x1 = coord(rect.max.x);
        const int64_t z0 = coord(rect.min.y), z1 = coord(rect.max.y);
        // A rectangle spanning absurdly many cells is bad data; list it only at its corners' cells.
        if ((x1 - x0 + 1) * (z1 - z0 + 1) > 1'000'000) {
            cells_[key(x0, z0)].push_back(index);
            return;
        }
        for (int64_t z = z0; z <= z1; ++z) {
            for (int64_t x = x0; x <= x1; ++x) cells_[key(x, z)].push_back(index);
        }
    }
    // The indices listed in the cell holding p, in the order they were added.
    [[nodiscard]] std::span<const uint32_t> at(glm::dvec2 p) const {
        const auto it = cells_.find(key(coord(p.x), coord(p.y)));
        if (it == cells_.end()) return {};
        return it->second;
    }
    void clear() { cells_.clear(); }

private:
    [[nodiscard]] int64_t coord(double v) const {
        const double c = std::floor(v / cell_);
        return std::isfinite(c) ? static_cast<int64_t>(std::clamp(c, -1e9, 1e9)) : 0;
    }
    [[nodiscard]] static int64_t key(int64_t x, int64_t z) { return (x << 32) ^ (z & 0xffffffff); }

    double cell_ = 100.0;
    std::unordered_map<int64_t, std::vector<uint32_t>> cells_;
};

}  // namespace game
