/*
 * Answers clearance and overlap questions by first gathering ids from a uniform grid, then
 * measuring the exact geometry of those few. An id is the position of its segment or ring in the
 * index's own vector, so entries are only appended. Visitors that return false go on to the next
 * cell, while returning true ends the search with a positive answer.
 */
#include "tools/citygen/spatial_index.h"

#include <algorithm>

namespace citygen {

void CellGrid::add(const Rect& r, int id) {
    for (auto cx = cell_of(r.min_x); cx <= cell_of(r.max_x); ++cx) {
        for (auto cz = cell_of(r.min_z); cz <= cell_of(r.max_z); ++cz) cells_[key(cx, cz)].push_back(id);
    }
}

void SegmentIndex::add(Vec2 a, Vec2 b, double half, int tag) {
    // The id is the size before the push below, so the order matters. Growing the box by the half
    // width files the whole band, not just its centre line.
    grid_.add(bounds_of({a, b}).grown(half), static_cast<int>(segs_.size()));
    segs_.push_back({a, b, half, tag});
}

double SegmentIndex::clearance(const Ring& ring, double reach, int skip) const {
    // Stays 1e30 when no segment is found nearby; a result above reach only means that nothing is
    // closer than reach.
    double best = 1e30;
    grid_.any_cell(bounds_of(ring).grown(reach), [&](const std::vector<int>& ids) {
        for (const int id : ids) {
            const Seg& s = segs_[static_cast<std::size_t>(id)];
            if (skip >= 0 && s.tag == skip) continue;
            best = std::min(best, segment_ring_distance(s.a, s.b, ring) - s.half);
        }
        return false;
    });
    return best;
}

double SegmentIndex::clearance(Vec2 p, double reach) const {
    double best = 1e30;
    grid_.any_cell(Rect{p.x, p.z, p.x, p.z}.grown(reach), [&](const std::vector<int>& ids) {
        for (const int id : ids) {
            const Seg& s = segs_[static_cast<std::size_t>(id)];
            // Negative inside a band: on the centre line of one 7 m wide it gives -3.5.
            best = std::min(best, distance_to_segment(p, s.a, s.b) - s.half);
        }
        return false;
    });
    return best;
}

bool SegmentIndex::parallel_near(Vec2 p, Vec2 dir, double gap, double min_cos) const {
    const Vec2 d = dir.normalized();
    return grid_.any_cell(Rect{p.x, p.z, p.x, p.z}.grown(gap), [&](const std::vector<int>& ids) {
        for (const int id : ids) {
            const Seg& s = segs_[static_cast<std::size_t>(id)];
            if (distance_to_segment(p, s.a, s.b) - s.half > gap) continue;
            // The absolute value makes a segment drawn the opposite way count as parallel too.
            if (std::abs((s.b - s.a).normalized().dot(d)) >= min_cos) return true;
        }
        return false;
    });
}

bool SegmentIndex::crossing_band(const Ring& ring, Vec2 dir, double max_cos) const {
    const Vec2 d = dir.normalized();
    // Segments are filed under every cell their band touches.
    return grid_.any_cell(bounds_of(ring), [&](const std::vector<int>& ids) {
        for (const int id : ids) {
            const Seg& s = segs_[static_cast<std::size_t>(id)];
            // Segments running too nearly along dir are passed over, however close they are.
            if (std::abs((s.b - s.a).normalized().dot(d)) >= max_cos) continue;
            if (segment_ring_distance(s.a, s.b, ring) < s.half) return true;
        }
        return false;
    });
}

void RingIndex::add(const Ring& ring) {
    // Fewer than three points enclose no area; such a ring takes no id.
    if (ring.size() < 3) return;
    const Rect r = bounds_of(ring);
    grid_.add(r, static_cast<int>(rings_.size()));
    // Ring and box are pushed together so that one id serves both vectors.
    rings_.push_back(ring);
    boxes_.push_back(r);
}

std::vector<int> RingIndex::candidates(const Rect& r) const {
    std::vector<int> out;
    grid_.any_cell(r, [&](const std::vector<int>& ids) {
        out.insert(out.end(), ids.begin(), ids.end());
        return false;
    });
    // A ring spanning several cells is collected once for each; sorting brings the repeats
    // together for unique.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool RingIndex::overlaps(const Ring& ring) const {
    const Rect r = bounds_of(ring);
    for (const int id : candidates(r)) {
        const auto i = static_cast<std::size_t>(id);
        // Sharing a cell does not mean touching, so the cheap box test comes before the ring test.
        if (boxes_[i].overlaps(r) && rings_overlap(rings_[i], ring)) return true;
    }
    return false;
}

bool RingIndex::contains(Vec2 p) const {
    for (const int id : candidates({p.x, p.z, p.x, p.z})) {
        const auto i = static_cast<std::size_t>(id);
        if (boxes_[i].contains(p) && point_in_ring(rings_[i], p)) return true;
    }
    return false;
}

}  // namespace citygen
