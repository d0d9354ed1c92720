#include "tools/citygen/spatial_index.h"

#include <algorithm>
#include <cmath>

namespace citygen {

void SegmentIndex::add(Vec2 a, Vec2 b, double half, int tag) {
    const int id = static_cast<int>(segs.size());
    segs.push_back({a, b, half, tag});
    max_half = std::max(max_half, half);
    const Rect r = bounds_of({a, b}).grown(half);
    for (auto cx = static_cast<std::int64_t>(std::floor(r.min_x / cell)); cx <= std::floor(r.max_x / cell); ++cx) {
        for (auto cz = static_cast<std::int64_t>(std::floor(r.min_z / cell)); cz <= std::floor(r.max_z / cell); ++cz) {
            cells[key(cx, cz)].push_back(id);
        }
    }
}

double SegmentIndex::clearance(const Ring& ring, double reach) const {
    const Rect r = bounds_of(ring).grown(reach);
    double best = 1e30;
    for (auto cx = static_cast<std::int64_t>(std::floor(r.min_x / cell)); cx <= std::floor(r.max_x / cell); ++cx) {
        for (auto cz = static_cast<std::int64_t>(std::floor(r.min_z / cell)); cz <= std::floor(r.max_z / cell); ++cz) {
            const auto it = cells.find(key(cx, cz));
            if (it == cells.end()) continue;
            for (const int id : it->second) {
                const Seg& s = segs[static_cast<std::size_t>(id)];
                best = std::min(best, segment_ring_distance(s.a, s.b, ring) - s.half);
            }
        }
    }
    return best;
}

double SegmentIndex::clearance(Vec2 p, double reach) const {
    double best = 1e30;
    const std::int64_t c0x = static_cast<std::int64_t>(std::floor((p.x - reach) / cell));
    const std::int64_t c1x = static_cast<std::int64_t>(std::floor((p.x + reach) / cell));
    const std::int64_t c0z = static_cast<std::int64_t>(std::floor((p.z - reach) / cell));
    const std::int64_t c1z = static_cast<std::int64_t>(std::floor((p.z + reach) / cell));
    for (std::int64_t cx = c0x; cx <= c1x; ++cx) {
        for (std::int64_t cz = c0z; cz <= c1z; ++cz) {
            const auto it = cells.find(key(cx, cz));
            if (it == cells.end()) continue;
            for (const int id : it->second) {
                const Seg& s = segs[static_cast<std::size_t>(id)];
                best = std::min(best, distance_to_segment(p, s.a, s.b) - s.half);
            }
        }
    }
    return best;
}

bool SegmentIndex::parallel_near(Vec2 p, Vec2 dir, double gap, double min_cos) const {
    const Vec2 d = dir.normalized();
    const std::int64_t c0x = static_cast<std::int64_t>(std::floor((p.x - gap) / cell));
    const std::int64_t c1x = static_cast<std::int64_t>(std::floor((p.x + gap) / cell));
    const std::int64_t c0z = static_cast<std::int64_t>(std::floor((p.z - gap) / cell));
    const std::int64_t c1z = static_cast<std::int64_t>(std::floor((p.z + gap) / cell));
    for (std::int64_t cx = c0x; cx <= c1x; ++cx) {
        for (std::int64_t cz = c0z; cz <= c1z; ++cz) {
            const auto it = cells.find(key(cx, cz));
            if (it == cells.end()) continue;
            for (const int id : it->second) {
                const Seg& s = segs[static_cast<std::size_t>(id)];
                if (distance_to_segment(p, s.a, s.b) - s.half > gap) continue;
                if (std::abs((s.b - s.a).normalized().dot(d)) >= min_cos) return true;
            }
        }
    }
    return false;
}

void RingIndex::add(const Ring& ring) {
    if (ring.size() < 3) return;
    const int id = static_cast<int>(rings.size());
    rings.push_back(ring);
    const Rect r = bounds_of(ring);
    boxes.push_back(r);
    for (auto cx = static_cast<std::int64_t>(std::floor(r.min_x / cell)); cx <= std::floor(r.max_x / cell); ++cx) {
        for (auto cz = static_cast<std::int64_t>(std::floor(r.min_z / cell)); cz <= std::floor(r.max_z / cell); ++cz) {
            cells[key(cx, cz)].push_back(id);
        }
    }
}

std::vector<int> RingIndex::candidates(const Rect& r) const {
    std::vector<int> out;
    for (auto cx = static_cast<std::int64_t>(std::floor(r.min_x / cell)); cx <= std::floor(r.max_x / cell); ++cx) {
        for (auto cz = static_cast<std::int64_t>(std::floor(r.min_z / cell)); cz <= std::floor(r.max_z / cell); ++cz) {
            const auto it = cells.find(key(cx, cz));
            if (it != cells.end()) out.insert(out.end(), it->second.begin(), it->second.end());
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool RingIndex::overlaps(const Ring& ring) const {
    const Rect r = bounds_of(ring);
    for (const int id : candidates(r)) {
        const auto i = static_cast<std::size_t>(id);
        if (boxes[i].overlaps(r) && rings_overlap(rings[i], ring)) return true;
    }
    return false;
}

bool RingIndex::contains(Vec2 p) const {
    for (const int id : candidates({p.x, p.z, p.x, p.z})) {
        const auto i = static_cast<std::size_t>(id);
        if (boxes[i].contains(p) && point_in_ring(rings[i], p)) return true;
    }
    return false;
}

}  // namespace citygen
