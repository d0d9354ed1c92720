#pragma once
// Uniform grids over map metres: segments with a half width (road centre lines) and rings
// (footprints, areas), for the clearance and overlap tests of the layout. Filled once, then
// only read, so that worker threads may query them together.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tools/citygen/geometry.h"

namespace citygen {

class SegmentIndex {
public:
    explicit SegmentIndex(double cell_m = 32.0) : cell(cell_m) {}
    void add(Vec2 a, Vec2 b, double half, int tag);
    // The smallest gap between the ring and the edge of any segment's band (negative when a
    // band reaches into the ring), looking up to `reach` metres around the ring.
    [[nodiscard]] double clearance(const Ring& ring, double reach = 20.0) const;
    // The same for a point.
    [[nodiscard]] double clearance(Vec2 p, double reach = 20.0) const;
    // Whether a segment lies within `gap` of p and runs within `max_angle_cos` of `dir`.
    [[nodiscard]] bool parallel_near(Vec2 p, Vec2 dir, double gap, double min_cos) const;

private:
    struct Seg {
        Vec2 a, b;
        double half;
        int tag;
    };
    [[nodiscard]] std::int64_t key(std::int64_t cx, std::int64_t cz) const { return cx * 4000037LL + cz; }
    double cell;
    std::vector<Seg> segs;
    std::unordered_map<std::int64_t, std::vector<int>> cells;
    double max_half = 0.0;
};

class RingIndex {
public:
    explicit RingIndex(double cell_m = 32.0) : cell(cell_m) {}
    void add(const Ring& ring);
    [[nodiscard]] bool overlaps(const Ring& ring) const;
    [[nodiscard]] bool contains(Vec2 p) const;

private:
    [[nodiscard]] std::int64_t key(std::int64_t cx, std::int64_t cz) const { return cx * 4000037LL + cz; }
    [[nodiscard]] std::vector<int> candidates(const Rect& r) const;
    double cell;
    std::vector<Ring> rings;
    std::vector<Rect> boxes;
    std::unordered_map<std::int64_t, std::vector<int>> cells;
};

}  // namespace citygen
