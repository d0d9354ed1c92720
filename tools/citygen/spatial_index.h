#pragma once
// Uniform grids over map metres: segments with a half width (road centre lines) and rings
// (footprints, areas), for the clearance and overlap tests of the layout. Filled once, then
// only read, so that worker threads may query them together.

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tools/citygen/geometry.h"

namespace citygen {

// The ids filed under each square cell of a uniform grid.
class CellGrid {
public:
    explicit CellGrid(double cell_m) : cell_(cell_m) {}
    // Files `id` under every cell the rectangle touches.
    void add(const Rect& r, int id);
    // Calls `visit(ids)` for every filled cell the rectangle touches, until it returns true;
    // an id that spans several cells can come more than once. Returns whether a visit stopped it.
    template <class Visit>
    bool any_cell(const Rect& r, Visit&& visit) const {
        for (auto cx = cell_of(r.min_x); cx <= cell_of(r.max_x); ++cx) {
            for (auto cz = cell_of(r.min_z); cz <= cell_of(r.max_z); ++cz) {
                const auto it = cells_.find(key(cx, cz));
                if (it != cells_.end() && visit(it->second)) return true;
            }
        }
        return false;
    }

private:
    [[nodiscard]] std::int64_t cell_of(double v) const { return static_cast<std::int64_t>(std::floor(v / cell_)); }
    [[nodiscard]] static std::int64_t key(std::int64_t cx, std::int64_t cz) { return cx * 4000037LL + cz; }
    double cell_;
    std::unordered_map<std::int64_t, std::vector<int>> cells_;
};

class SegmentIndex {
public:
    explicit SegmentIndex(double cell_m = 32.0) : grid_(cell_m) {}
    void add(Vec2 a, Vec2 b, double half, int tag);
    // The smallest gap between the ring and the edge of any segment's band (negative when a
    // band reaches into the ring), looking up to `reach` metres around the ring; the segments
    // added with the tag `skip` (when not negative) are left out.
    [[nodiscard]] double clearance(const Ring& ring, double reach = 20.0, int skip = -1) const;
    // The same for a point.
    [[nodiscard]] double clearance(Vec2 p, double reach = 20.0) const;
    // Whether a segment lies within `gap` of p and runs within `max_angle_cos` of `dir`.
    [[nodiscard]] bool parallel_near(Vec2 p, Vec2 dir, double gap, double min_cos) const;
    // Whether the band of a segment running across `dir` (|cos| to it under `max_cos`) reaches
    // into the ring.
    [[nodiscard]] bool crossing_band(const Ring& ring, Vec2 dir, double max_cos) const;

private:
    struct Seg {
        Vec2 a, b;
        double half;
        int tag;
    };
    CellGrid grid_;
    std::vector<Seg> segs_;
};

class RingIndex {
public:
    explicit RingIndex(double cell_m = 32.0) : grid_(cell_m) {}
    void add(const Ring& ring);
    [[nodiscard]] bool overlaps(const Ring& ring) const;
    [[nodiscard]] bool contains(Vec2 p) const;

private:
    [[nodiscard]] std::vector<int> candidates(const Rect& r) const;
    CellGrid grid_;
    std::vector<Ring> rings_;
    std::vector<Rect> boxes_;
};

}  // namespace citygen
