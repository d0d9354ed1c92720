// The pair scans of the junction analysis, the clusters and the line neighbours.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/log.h"
#include "src/systems/tile_cache.h"
#include "src/systems/tram_line.h"
#include "src/tram/traffic_curve_swing.h"
#include "src/tram/tram_traffic.h"

namespace game {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The low 32 bits of each index are packed, x in the high half and z in the low half. A negative
// index wraps, so x = -1 is stored as 0xffffffff, and build casts it back through int32_t. Two
// cells share a key only if their indices differ by a multiple of 2^32.
uint64_t cell_key(int64_t x, int64_t z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
}

// World z lands in the y of the result, so `.y` of a plan vector in these scans is always world z.
glm::dvec2 flat(const glm::vec3& p) { return {p.x, p.z}; }

// The segments of one line by 10 m cell, and the cells with their eight neighbours.
struct SegmentGrid {
    // Borrowed, not owned: the line must outlive the grid, and build has to run before any search.
    const TramLine* line = nullptr;
    // Segment k joins points k and k + 1. It is listed in each cell of its bounding box, so one
    // segment can turn up in several cells.
    std::unordered_map<uint64_t, std::vector<int>> cells;
    std::unordered_set<uint64_t> dilation;
    // Stamping the search number here spares clearing a visited list before each search. Its size
    // is also the segment count that near_stretches loops over.
    std::vector<uint32_t> seen;  // per segment, the search that last looked at it
    uint32_t search = 0;

    // Floor rather than truncation, so that cells keep one width across zero: with 10 m cells,
    // -0.5 falls in cell -1 and 0.5 in cell 0.
    static int64_t cell_of(double v) { return static_cast<int64_t>(std::floor(v / TramTraffic::GRID_CELL)); }

    void build(const TramLine& l) {
        line = &l;
        // A line with fewer than two points has no segment; its grid stays empty, and the
        // subtraction must not run on a size of zero.
        const size_t n = l.points.size() < 2 ? 0 : l.points.size() - 1;
        seen.assign(n, 0);
        for (size_t k = 0; k < n; ++k) {
            const glm::dvec2 a = flat(l.points[k]), b = flat(l.points[k + 1]);
            // The whole bounding box is entered, a superset of the cells the segment crosses. With
            // 10 m cells, a segment from (1, 1) to (25, 15) goes into x cells 0 to 2 and z cells 0
            // to 1, six in all.
            const int64_t x0 = cell_of(std::min(a.x, b.x)), x1 = cell_of(std::max(a.x, b.x));
            const int64_t z0 = cell_of(std::min(a.y, b.y)), z1 = cell_of(std::max(a.y, b.y));
            for (int64_t x = x0; x <= x1; ++x) {
                for (int64_t z = z0; z <= z1; ++z) cells[cell_key(x, z)].push_back(static_cast<int>(k));
            }
        }
        for (const auto& [key, segs] : cells) {
            // The casts to int32_t restore the sign that cell_key dropped; without them the
            // neighbours of negative cells would be computed from huge positive indices.
            const auto x = static_cast<int32_t>(key >> 32), z = static_cast<int32_t>(key & 0xffffffffu);
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dz = -1; dz <= 1; ++dz) dilation.insert(cell_key(int64_t{x} + dx, int64_t{z} + dz));
            }
        }
    }

    // Whether segment k touches a cell of `other`'s dilation.
    [[nodiscard]] bool segment_near(size_t k, const SegmentGrid& other) const {
        // A coarse test that errs towards true. If a point of the segment lies within one cell
        // size of the other line, their cells are equal or adjacent, so the dilation holds the
        // first one and no such approach is missed. A true answer may still mean a greater
        // distance.
        const glm::dvec2 a = flat(line->points[k]), b = flat(line->points[k + 1]);
        const int64_t x0 = cell_of(std::min(a.x, b.x)), x1 = cell_of(std::max(a.x, b.x));
        const int64_t z0 = cell_of(std::min(a.y, b.y)), z1 = cell_of(std::max(a.y, b.y));
        for (int64_t x = x0; x <= x1; ++x) {
            for (int64_t z = z0; z <= z1; ++z) {
                if (other.dilation.contains(cell_key(x, z))) return true;
            }
        }
        return false;
    }

    struct Closest {
        // Stays infinite when the nine cells hold no segment, which makes the distance tests of
        // scan_pairs fail without a separate flag.
        double d = INF;
        double along = 0.0;
        // Unit direction of the segment found, or zero for a segment without length, which then
        // counts as aligned with nothing.
        glm::dvec2 dir{0.0};
    };

    // The closest point of this line to p among the segments of the 3 x 3 cells around p's cell.
    [[nodiscard]] Closest closest(glm::dvec2 p) {
        Closest best;
        // The count starts at 0 like the stamps, so it has to rise before the first comparison, or
        // every segment would look visited already.
        ++search;
        // Any part of the line within one cell size of p is sure to lie in these nine cells.
        // Farther off the result may be missing or not the true closest, so it is exact only up to
        // that distance.
        const int64_t cx = cell_of(p.x), cz = cell_of(p.y);
        for (int64_t x = cx - 1; x <= cx + 1; ++x) {
            for (int64_t z = cz - 1; z <= cz + 1; ++z) {
                const auto found = cells.find(cell_key(x, z));
                if (found == cells.end()) continue;
                for (const int k : found->second) {
                    if (seen[static_cast<size_t>(k)] == search) continue;
                    seen[static_cast<size_t>(k)] = search;
                    const glm::dvec2 a = flat(line->points[static_cast<size_t>(k)]);
                    const glm::dvec2 b = flat(line->points[static_cast<size_t>(k) + 1]);
                    const glm::dvec2 ab = b - a;
                    const double len2 = glm::dot(ab, ab);
                    // Projection onto the segment, clamped to its ends. For a = (0, 0), b = (10,
                    // 0), p = (4, 3): len2 is 100, t is 0.4, c is (4, 0), d is 3 and `along` is
                    // the segment's start distance plus 4. A zero length would divide by zero,
                    // hence t = 0.
                    const double t = len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
                    const glm::dvec2 c = a + ab * t;
                    const double d = glm::length(p - c);
                    // The strict comparison keeps the first of equally close segments, as at a
                    // vertex that two of them share.
                    if (d < best.d) {
                        const double len = std::sqrt(len2);
                        best.d = d;
                        best.along = static_cast<double>(line->distances[static_cast<size_t>(k)]) + len * t;
                        best.dir = len > 0.0 ? ab / len : glm::dvec2(0.0);
                    }
                }
            }
        }
        return best;
    }
};

// Stretches (m from, to) of line a near line b, in order.
std::vector<TrafficSpan> near_stretches(const SegmentGrid& a, const SegmentGrid& b) {
    std::vector<TrafficSpan> out;
    const TramLine& l = *a.line;
    for (size_t k = 0; k < a.seen.size(); ++k) {
        if (!a.segment_near(k, b)) continue;
        const double from = l.distances[k], to = l.distances[k + 1];
        // Consecutive near segments meet at the same distance, so they fuse. Segments 0-12 and
        // 12-20 near, 20-31 not, 31-40 near give (0, 20) and (31, 40). The scan relies on these
        // stretches being sorted and disjoint.
        if (!out.empty() && from <= out.back().second) {
            out.back().second = std::max(out.back().second, to);
        } else {
            out.emplace_back(from, to);
        }
    }
    return out;
}

// Whether two span maps are close: on a line both span, they overlap or lie less than `gap` apart.
bool close_spans(const TrafficSpans& p, const TrafficSpans& q, double gap, const std::set<int>& priority) {
    for (const auto& [line, a] : p) {
        // Priority lines do not tie clusters together, the same rule as in the union of
        // build_clusters.
        if (priority.contains(line)) continue;
        const auto found = q.find(line);
        if (found == q.end()) continue;
        const TrafficSpan& b = found->second;
        // Both comparisons are strict. Spans (10, 20) and (28, 35) are close for a gap of 10,
        // since 28 < 30, but not for a gap of 8, since 28 < 28 fails.
        if (a.first < b.second + gap && b.first < a.second + gap) return true;
    }
    return false;
}

// Widens per line and also covers the room between two disjoint spans: {3: (10, 20)} with {3: (30,
// 40), 5: (0, 8)} becomes {3: (10, 40), 5: (0, 8)}.
void hull_into(TrafficSpans& into, const TrafficSpans& from) {
    for (const auto& [line, s] : from) {
        const auto [it, fresh] = into.try_emplace(line, s);
        if (!fresh) {
            it->second.first = std::min(it->second.first, s.first);
            it->second.second = std::max(it->second.second, s.second);
        }
    }
}

}  // namespace

// The order matters: the tables are sized to the new lines first, then the runs and zones come
// from the cache or from scan_pairs, and the clusters and neighbours are derived from them. The
// derived parts are not stored, so they are built on both paths.
void TramTraffic::analyze(std::vector<std::shared_ptr<const TramLine>> given) {
    lines = std::move(given);
    const size_t n = lines.size();
    shared_by_line.assign(n, {});
    zones.clear();
    clusters.clear();
    clusters_by_line.assign(n, {});
    neighbours_.assign(n, {});
    runs_by_pair_.assign(n, std::vector<std::vector<SharedRun>>(n));
    running_.assign(n + 1, {});
    extents_.assign(n + 1, {});
    order_.clear();
    adopted_ = false;

    std::string key;
    const bool cached = !cache_name.empty() && !TileCache::disabled();
    if (cached) {
        // The key reads `lines` and the parameters, so it can only be made after the lines are in
        // place.
        key = cache_key();
        if (const auto stored = TileCache::fetch(std::string(CACHE_LAYER) + cache_name, 0, 0, key)) {
            adopted_ = adopt_cache_value(*stored);
        }
    }
    // A stored value that adopt_cache_value refuses leaves the runs and zones empty, so the scan
    // starts clean and its result is stored under the same key.
    if (!adopted_) {
        scan_pairs();
        if (cached) TileCache::store(std::string(CACHE_LAYER) + cache_name, 0, 0, key, to_cache_value());
    }
    build_clusters();
    build_neighbours();
}

// Walks line i in steps for each ordered pair (i, j) and looks up the closest point of line j.
// Both orders are needed because a shared run is recorded from the side of its first line. A
// crossing can therefore give one zone from each side, which build_clusters can join.
void TramTraffic::scan_pairs() {
    const size_t n = lines.size();
    std::vector<SegmentGrid> grids(n);
    for (size_t i = 0; i < n; ++i) grids[i].build(*lines[i]);
    const double two_steps = 2.0 * step;

    for (size_t i = 0; i < n; ++i) {
        const TramLine& a = *lines[i];
        // Written as a negation so that a NaN step is refused too. A step of zero would never move
        // the walk forward.
        if (a.points.size() < 2 || !(step > 0.0)) continue;
        const double length = a.length();
        for (size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const bool pi = priority.contains(static_cast<int>(i)), pj = priority.contains(static_cast<int>(j));
            // Between two priority lines neither shared runs nor zones are recorded.
            if (pi && pj) continue;
            if (lines[j]->points.size() < 2) continue;
            const std::vector<TrafficSpan> near = near_stretches(grids[i], grids[j]);
            if (near.empty()) continue;
            const bool priority_pair = pi || pj;
            SegmentGrid& b = grids[j];

            bool run_open = false, zone_open = false;
            SharedRun run;
            double z_from = 0.0, z_to = 0.0, b_min = 0.0, b_max = 0.0;
            const auto close_run = [&] {
                // Runs shorter than MIN_SHARED are dropped here. Calling it with no run open does
                // nothing, so the walk may call it at every sample that is not shared.
                if (run_open && run.a_to - run.a_from >= MIN_SHARED) shared_by_line[i].push_back(run);
                run_open = false;
            };
            const auto close_zone = [&] {
                if (zone_open) {
                    ConflictZone z;
                    // The padding also gives length to a zone seen at a single sample, where
                    // z_from equals z_to. The spans are not clamped, so an end can lie below 0 or
                    // beyond the line.
                    z.spans[static_cast<int>(i)] = {z_from - zone_pad, z_to + zone_pad};
                    z.spans[static_cast<int>(j)] = {b_min - zone_pad, b_max + zone_pad};
                    zones.push_back(std::move(z));
                }
                zone_open = false;
            };

            size_t stretch = 0;
            int64_t k = 0;
            while (true) {
                // The distance is computed from the whole-number index each time, so no rounding
                // error builds up along a long line.
                const double s = static_cast<double>(k) * step;
                if (s > length) break;
                while (stretch < near.size() && near[stretch].second < s) ++stretch;
                // Between near stretches nothing can be shared, so the run ends and the walk jumps
                // ahead.
                if (stretch == near.size() || s < near[stretch].first) {
                    close_run();
                    int64_t target = k + 1;
                    if (stretch < near.size()) {
                        // The first sample inside the next stretch: a start at 31 with step 2
                        // gives 15.5, so k = 16 and s = 32. The 1e-9 keeps rounding noise from
                        // lifting a whole quotient by one, and the max with k + 1 guarantees
                        // progress.
                        target = std::max(target, static_cast<int64_t>(std::ceil(near[stretch].first / step - 1e-9)));
                    } else {
                        // The first sample past the end, which stops the loop: length 101 with
                        // step 2 gives 50 + 1, so s = 102.
                        target = std::max(target, static_cast<int64_t>(std::floor(length / step)) + 1);
                    }
                    // The skipped samples count as free of conflict, so the last of them gets the
                    // test the walk itself would make. With step 2 and z_to = 40, a jump to k = 24
                    // has 46 as its last skipped sample; 6 exceeds 4 and the zone closes.
                    if (zone_open && static_cast<double>(target - 1) * step - z_to > two_steps) close_zone();
                    k = target;
                    continue;
                }
                const glm::dvec3 p3 = a.position_at(s);
                const glm::dvec3 u3 = a.direction_at(s);
                const glm::dvec2 p(p3.x, p3.z);
                glm::dvec2 u(u3.x, u3.z);
                const double ul = glm::length(u);
                // Normalised again because dropping the height shortens the direction on a slope.
                // A zero vector stays zero.
                if (ul > 0.0) u /= ul;
                const SegmentGrid::Closest q = b.closest(p);
                // The cosine of the angle between the lines in plan: 1 for the same direction, -1
                // for opposite ones.
                const double align = glm::dot(u, q.dir);
                // Only tracks followed in the same direction are shared; opposite directions on
                // the same track remain a conflict.
                const bool shared = q.d < SHARE_TOLERANCE && align > SHARE_ALIGN;
                // The swing widens the conflict distance on curves. It is worked out only where a
                // swing of at most MAX could still matter, and an infinite curve_clearance turns
                // it off.
                const double swing = std::isfinite(curve_clearance) && q.d < conflict_distance + TrafficCurveSwing::MAX
                                         ? TrafficCurveSwing::of(a, s)
                                         : 0.0;
                bool conflict = q.d < conflict_distance + swing && !shared;
                if (conflict && std::abs(align) > SHARE_ALIGN) {
                    double clearance = parallel_clearance;
                    // With an infinite curve_clearance the distance test below can never clear a
                    // sample on a curve.
                    if (curve_clearance > clearance && TrafficCurveSwing::turn(a, s) > CURVE_ANGLE) clearance = curve_clearance;
                    // A priority line and another one going the same way side by side make no
                    // conflict, whatever their distance.
                    if (q.d >= clearance + swing || (priority_pair && align > 0.0)) conflict = false;
                }
                if (shared) {
                    if (!run_open) {
                        // The b side takes the first and last positions as they come, since a
                        // shared run follows both lines in the same direction. The zone below
                        // needs a minimum and maximum because its lines may cross or run opposite
                        // ways.
                        run = {static_cast<int>(j), s, s, q.along, q.along};
                        run_open = true;
                    } else {
                        run.a_to = s;
                        run.b_to = q.along;
                    }
                } else {
                    close_run();
                }
                if (conflict) {
                    if (!zone_open) {
                        zone_open = true;
                        z_from = z_to = s;
                        b_min = b_max = q.along;
                    } else {
                        z_to = s;
                        b_min = std::min(b_min, q.along);
                        b_max = std::max(b_max, q.along);
                    }
                } else if (zone_open && s - z_to > two_steps) {
                    // A zone survives a short break: with step 2, conflicts at 10 and 14 stay one
                    // zone although 12 is free. After 14 it closes at 18, where still 4 is no
                    // longer exceeded at 18 but is at 20.
                    close_zone();
                }
                ++k;
            }
            // A run or zone that reaches the end of the line is still open here and would
            // otherwise be lost.
            close_run();
            close_zone();
        }
    }
}

void TramTraffic::build_clusters() {
    // Two zones with less free line between them than a vehicle and the margin leave no room to
    // wait clear of both, so they must be held together.
    const double gap = vehicle_length + CLUSTER_MARGIN;
    const size_t nz = zones.size();
    // Union of the close zones.
    std::vector<size_t> parent(nz);
    for (size_t z = 0; z < nz; ++z) parent[z] = z;
    // Follows the parents to the set's representative and halves the path on the way, which keeps
    // later lookups short.
    const auto root = [&](size_t z) {
        while (parent[z] != z) z = parent[z] = parent[parent[z]];
        return z;
    };
    // Two zones are close only through a line they both span and whose vehicles wait at the
    // cluster: per line, the zones' spans by their start, each one tested against those that
    // start before its end plus the gap. A priority vehicle never waits, so two crossings near
    // each other along its line give a vehicle that waits at one no reason to wait for the other:
    // chained through the tram lines, the buses' junctions grew into clusters of twenty lines,
    // held by one bus at a time, each grant waiting for every tram coming to any of them.
    struct Entry {
        double from, to;
        size_t zone;
    };
    std::vector<std::vector<Entry>> by_line(lines.size());
    for (size_t z = 0; z < nz; ++z) {
        for (const auto& [line, span] : zones[z].spans) {
            if (priority.contains(line)) continue;
            if (line >= 0 && static_cast<size_t>(line) < by_line.size()) by_line[static_cast<size_t>(line)].push_back({span.first, span.second, z});
        }
    }
    for (std::vector<Entry>& list : by_line) {
        // The inner loop stops at the first start that is too far, which is only valid in this
        // order. Ties go by zone index, so the order is fully determined.
        std::sort(list.begin(), list.end(), [](const Entry& x, const Entry& y) { return x.from < y.from || (x.from == y.from && x.zone < y.zone); });
        for (size_t i = 0; i < list.size(); ++i) {
            // With a gap of 20, spans (0, 10), (25, 30) and (31, 40) end in one set: 25 < 30 joins
            // the first two, 31 < 30 fails, but 31 < 50 joins the last two.
            for (size_t j = i + 1; j < list.size() && list[j].from < list[i].to + gap; ++j) {
                if (!(list[i].from < list[j].to + gap)) continue;
                const size_t rp = root(list[i].zone), rq = root(list[j].zone);
                // The smaller index becomes the root, so each root is the first zone of its set.
                if (rp != rq) parent[std::max(rp, rq)] = std::min(rp, rq);
            }
        }
    }
    // One cluster per set, in the order of its first zone.
    std::vector<int> cluster_of_root(nz, -1);
    for (size_t z = 0; z < nz; ++z) {
        const size_t r = root(z);
        if (cluster_of_root[r] < 0) {
            cluster_of_root[r] = static_cast<int>(clusters.size());
            clusters.emplace_back();
        }
        hull_into(clusters[static_cast<size_t>(cluster_of_root[r])].spans, zones[z].spans);
    }
    // Merge clusters that grew close until none are.
    bool merged = true;
    // A hull covers more than its zones did, so it can come close to another cluster. The search
    // restarts after each merge, as the erase shifts the indices, and it ends because every merge
    // removes one cluster.
    while (merged) {
        merged = false;
        for (size_t p = 0; p < clusters.size() && !merged; ++p) {
            for (size_t q = p + 1; q < clusters.size(); ++q) {
                if (!close_spans(clusters[p].spans, clusters[q].spans, gap, priority)) continue;
                hull_into(clusters[p].spans, clusters[q].spans);
                clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(q));
                merged = true;
                break;
            }
        }
    }
    // From here on the clusters must keep their order, since clusters_by_line refers to them by
    // index.
    for (size_t c = 0; c < clusters.size(); ++c) {
        // Room for the usual holders and requests, so that the reservation ticks do not allocate.
        clusters[c].holders.reserve(2);
        clusters[c].requests.reserve(4);
        for (const auto& [line, span] : clusters[c].spans) {
            if (line >= 0 && static_cast<size_t>(line) < clusters_by_line.size()) {
                clusters_by_line[static_cast<size_t>(line)].emplace_back(static_cast<int>(c), span);
            }
        }
    }
    for (auto& list : clusters_by_line) {
        // Sorted by where the span starts along the line; equal starts keep the order of the
        // clusters.
        std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.second.first < y.second.first; });
    }
    // Each zone between two lines that wait, in the cluster whose span holds it on the first.
    for (const ConflictZone& z : zones) {
        int a = -1, b = -1;
        for (const auto& [l, span] : z.spans) {
            if (priority.contains(l)) continue;
            (a < 0 ? a : b) = l;
        }
        if (a < 0 || b < 0 || static_cast<size_t>(a) >= clusters_by_line.size()) continue;
        const TrafficSpan& on_a = z.spans.at(a);
        for (const auto& [c, span] : clusters_by_line[static_cast<size_t>(a)]) {
            // A cluster's span is the hull of its zones, so the zone's own cluster passes this
            // test; the first that does takes the meeting.
            if (span.first > on_a.first || span.second < on_a.second) continue;
            // Swapped only after the containment test, which needs the first line found. The
            // meeting then names the lower line first, with the spans in the same order.
            if (a > b) std::swap(a, b);
            clusters[static_cast<size_t>(c)].meetings.push_back({a, b, z.spans.at(a), z.spans.at(b)});
            break;
        }
    }
    // Each zone between a line and a priority line, in the cluster whose span holds it on that line.
    for (const ConflictZone& z : zones) {
        int line = -1, prio = -1;
        for (const auto& [l, span] : z.spans) (priority.contains(l) ? prio : line) = l;
        // A zone between two waiting lines leaves `prio` at -1 and is passed over; the loop above
        // has dealt with it.
        if (line < 0 || prio < 0 || static_cast<size_t>(line) >= clusters_by_line.size()) continue;
        const TrafficSpan& on_line = z.spans.at(line);
        for (const auto& [c, span] : clusters_by_line[static_cast<size_t>(line)]) {
            if (span.first > on_line.first || span.second < on_line.second) continue;
            // The span on the priority line comes before the span on the waiting line.
            clusters[static_cast<size_t>(c)].yields.push_back({line, prio, z.spans.at(prio), on_line});
            break;
        }
    }
}

void TramTraffic::build_neighbours() {
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<int>& out = neighbours_[i];
        // Each line is its own first neighbour, so a valid line never has an empty list.
        out.push_back(static_cast<int>(i));
        for (const SharedRun& r : shared_by_line[i]) {
            if (r.b < 0 || static_cast<size_t>(r.b) >= lines.size()) continue;
            // A pair can share several separate stretches: the neighbour is listed once, while
            // each run is kept for shared_runs.
            if (std::find(out.begin(), out.end(), r.b) == out.end()) out.push_back(r.b);
            runs_by_pair_[i][static_cast<size_t>(r.b)].push_back(r);
        }
    }
}

// Compares addresses, so a separate line with equal contents is not found and gives -1.
int TramTraffic::index_of(const TramLine* line) const {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].get() == line) return static_cast<int>(i);
    }
    return -1;
}

// The runs are those seen from line a, so swapping the arguments reads another list. An index out
// of range yields a shared empty list. The returned reference points into a table that the next
// analyze replaces, so it must not be kept across that call.
const std::vector<SharedRun>& TramTraffic::shared_runs(int a, int b) const {
    static const std::vector<SharedRun> none;
    if (a < 0 || b < 0 || static_cast<size_t>(a) >= runs_by_pair_.size() || static_cast<size_t>(b) >= runs_by_pair_.size()) {
        return none;
    }
    return runs_by_pair_[static_cast<size_t>(a)][static_cast<size_t>(b)];
}

const std::vector<int>& TramTraffic::neighbours_of(int a) const {
    static const std::vector<int> none;
    // The empty list stands for an unknown line, including the index -1.
    if (a < 0 || static_cast<size_t>(a) >= neighbours_.size()) return none;
    return neighbours_[static_cast<size_t>(a)];
}

}  // namespace game
