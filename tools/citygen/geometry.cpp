/*
 * Projects longitude and latitude onto a flat map in metres and does the generator's plane
 * geometry there: areas, containment, distances, offsets and clipping. The functions keep no
 * state, so they can be called in any order once points are in map metres. Rings are closed
 * implicitly by wrapping the index from the last point to the first, so a repeated first point
 * would add a zero-length edge. Overlap and distance queries are built from the crossing,
 * containment and point-to-segment tests. Sign conventions follow z pointing south, which mirrors
 * the usual textbook orientation.
 */
#include "tools/citygen/geometry.h"

#include <algorithm>
#include <numbers>

#include "tools/citygen/map_format.h"

namespace citygen {

namespace {
// Tiles along each axis at zoom 16, 2^16.
constexpr double TILES = 65536.0;
}

// Web Mercator: longitude 0, latitude 0 lands on tile coordinate 32768 on both axes. The latitude
// term diverges at the poles, so latitudes must stay strictly between -90 and 90.
Vec2 to_map(LonLat p) {
    const double phi = p.lat * std::numbers::pi / 180.0;
    const double tx = (p.lon + 180.0) / 360.0 * TILES;
    const double ty = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * TILES;
    return {tx * TILE_SIZE_M, ty * TILE_SIZE_M};
}

LonLat to_lonlat(Vec2 p) {
    const double tx = p.x / TILE_SIZE_M;
    const double ty = p.z / TILE_SIZE_M;
    const double lon = tx * 360.0 / TILES - 180.0;
    const double lat = std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * ty / TILES))) * 180.0 / std::numbers::pi;
    return {lon, lat};
}

std::vector<Vec2> to_map(const std::vector<LonLat>& pts) {
    std::vector<Vec2> out;
    out.reserve(pts.size());
    for (const LonLat& p : pts) out.push_back(to_map(p));
    return out;
}

// No points give a zero rectangle at the origin, not an invalid one, so callers that care must
// test for emptiness first.
Rect bounds_of(const std::vector<Vec2>& pts) {
    if (pts.empty()) return {};
    Rect r{pts[0].x, pts[0].z, pts[0].x, pts[0].z};
    for (const Vec2& p : pts) {
        r.min_x = std::min(r.min_x, p.x);
        r.min_z = std::min(r.min_z, p.z);
        r.max_x = std::max(r.max_x, p.x);
        r.max_z = std::max(r.max_z, p.z);
    }
    return r;
}

// With z south, the unit square (0,0), (1,0), (1,1), (0,1) gives +1 although it runs clockwise on
// a north-up map.
double signed_area(const Ring& ring) {
    double s = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vec2 a = ring[i];
        const Vec2 b = ring[(i + 1) % ring.size()];
        s += a.x * b.z - b.x * a.z;
    }
    return 0.5 * s;
}

Ring oriented(Ring ring, bool outer) {
    if ((signed_area(ring) < 0.0) != outer) std::reverse(ring.begin(), ring.end());
    return ring;
}

Vec2 centroid(const Ring& ring) {
    const double a = signed_area(ring);
    // A degenerate ring would divide by almost zero below, so it gets the mean of its points. An
    // empty ring has area 0 and also ends here, which protects ring[0].
    if (std::abs(a) < 1e-9) {
        Vec2 m;
        for (const Vec2& p : ring) m = m + p;
        return ring.empty() ? m : m * (1.0 / static_cast<double>(ring.size()));
    }
    // Relative to the first point, to keep the precision of large map coordinates.
    const Vec2 o = ring[0];
    double cx = 0.0;
    double cz = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vec2 p = ring[i] - o;
        const Vec2 q = ring[(i + 1) % ring.size()] - o;
        const double f = p.x * q.z - q.x * p.z;
        cx += (p.x + q.x) * f;
        cz += (p.z + q.z) * f;
    }
    // The area carries the same sign as the sums, so either winding gives the same centroid.
    return o + Vec2{cx / (6.0 * a), cz / (6.0 * a)};
}

bool point_in_ring(const Ring& ring, Vec2 p) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Vec2 a = ring[i];
        const Vec2 b = ring[j];
        // Even-odd rule. Comparing z half-open counts a vertex shared by two edges consistently
        // and rules out horizontal edges, so the division never meets a zero.
        if ((a.z > p.z) != (b.z > p.z) && p.x < (b.x - a.x) * (p.z - a.z) / (b.z - a.z) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

double distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = ab.dot(ab);
    const double t = len2 > 1e-12 ? std::clamp((p - a).dot(ab) / len2, 0.0, 1.0) : 0.0;
    return (p - (a + ab * t)).length();
}

// Each segment's ends must fall on different sides of the other. Zero counts with the negative
// side, so collinear segments never cross, and a mere touch depends on which side the other end
// lies.
bool segments_cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const double d1 = (b - a).cross(c - a);
    const double d2 = (b - a).cross(d - a);
    const double d3 = (d - c).cross(a - c);
    const double d4 = (d - c).cross(b - c);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

bool rings_overlap(const Ring& a, const Ring& b) {
    if (a.empty() || b.empty()) return false;
    if (!bounds_of(a).overlaps(bounds_of(b))) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Vec2 p = a[i];
        const Vec2 q = a[(i + 1) % a.size()];
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (segments_cross(p, q, b[j], b[(j + 1) % b.size()])) return true;
        }
    }
    // Without crossing edges, one ring may still contain the other. The centroids help when the
    // first points lie on the other outline, as with identical rings, where the point test can go
    // either way.
    return point_in_ring(b, a[0]) || point_in_ring(a, b[0]) || point_in_ring(a, centroid(b)) ||
           point_in_ring(b, centroid(a));
}

double segment_ring_distance(Vec2 a, Vec2 b, const Ring& ring) {
    if (ring.empty()) return 1e30;
    if (point_in_ring(ring, a) || point_in_ring(ring, b)) return 0.0;
    double best = 1e30;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vec2 c = ring[i];
        const Vec2 d = ring[(i + 1) % ring.size()];
        best = std::min(best, segment_distance(a, b, c, d));
        if (best == 0.0) return 0.0;
    }
    return best;
}

double segment_distance(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    if (segments_cross(a, b, c, d)) return 0.0;
    // Segments that do not cross are nearest at an end of one of them, so four point distances
    // suffice.
    return std::min({distance_to_segment(a, c, d), distance_to_segment(b, c, d), distance_to_segment(c, a, b),
                     distance_to_segment(d, a, b)});
}

double polyline_length(const Polyline& line) {
    double s = 0.0;
    for (std::size_t i = 1; i < line.size(); ++i) s += (line[i] - line[i - 1]).length();
    return s;
}

Vec2 point_along(const Polyline& line, double s) {
    if (line.empty()) return {};
    if (s <= 0.0) return line.front();
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double seg = (line[i] - line[i - 1]).length();
        // With segments of 3 m and 4 m and s = 5, the first leaves s = 2 and the result is halfway
        // along the second.
        if (s <= seg) return line[i - 1] + (line[i] - line[i - 1]) * (seg > 1e-12 ? s / seg : 0.0);
        s -= seg;
    }
    return line.back();
}

Polyline offset_polyline(const Polyline& line, double d) {
    Polyline out;
    if (line.size() < 2) return line;
    for (std::size_t i = 0; i < line.size(); ++i) {
        Vec2 n;
        if (i > 0) n = n + (line[i] - line[i - 1]).normalized().left();
        if (i + 1 < line.size()) n = n + (line[i + 1] - line[i]).normalized().left();
        // Renormalizing moves a corner by exactly d, so at a right-angle turn it ends about 0.71 d
        // from each segment's line. On a full reversal the normals cancel and the point stays put.
        // A negative d shifts to the right.
        out.push_back(line[i] + n.normalized() * d);
    }
    return out;
}

std::vector<Polyline> clip_polyline(const Polyline& line, const Rect& r) {
    std::vector<Polyline> out;
    Polyline cur;
    for (std::size_t i = 1; i < line.size(); ++i) {
        // Liang-Barsky on each segment.
        const Vec2 a = line[i - 1];
        const Vec2 b = line[i];
        const Vec2 d = b - a;
        double t0 = 0.0;
        double t1 = 1.0;
        // Negative p means the segment enters across that side, positive that it leaves. From x =
        // -5 to 15 against 0..10, t0 becomes 5/20 = 0.25 and t1 15/20 = 0.75.
        const double p[4] = {-d.x, d.x, -d.z, d.z};
        const double q[4] = {a.x - r.min_x, r.max_x - a.x, a.z - r.min_z, r.max_z - a.z};
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k) {
            if (std::abs(p[k]) < 1e-12) {
                inside = q[k] >= 0.0;
            } else {
                const double t = q[k] / p[k];
                if (p[k] < 0) t0 = std::max(t0, t);
                else t1 = std::min(t1, t);
                inside = t0 <= t1;
            }
        }
        // A segment that misses the rectangle or only grazes a corner ends the current piece.
        if (!inside || t1 - t0 < 1e-12) {
            if (cur.size() >= 2) out.push_back(cur);
            cur.clear();
            continue;
        }
        const Vec2 s = a + d * t0;
        const Vec2 e = a + d * t1;
        if (cur.empty() || (cur.back() - s).length() > 1e-6) {
            if (cur.size() >= 2) out.push_back(cur);
            cur = {s};
        }
        cur.push_back(e);
        // The line left the rectangle here, so a later re-entry must start a new piece.
        if (t1 < 1.0) {
            out.push_back(cur);
            cur.clear();
        }
    }
    if (cur.size() >= 2) out.push_back(cur);
    return out;
}

Ring clip_ring(const Ring& ring, const Rect& r) {
    Ring poly = ring;
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        const auto inside = [&](Vec2 p) {
            switch (edge) {
                case 0: return p.x >= r.min_x;
                case 1: return p.x <= r.max_x;
                case 2: return p.z >= r.min_z;
                default: return p.z <= r.max_z;
            }
        };
        // Called only for ends on opposite sides of the current edge, which keeps the divisor
        // nonzero.
        const auto cut = [&](Vec2 a, Vec2 b) {
            double t = 0.0;
            switch (edge) {
                case 0: t = (r.min_x - a.x) / (b.x - a.x); break;
                case 1: t = (r.max_x - a.x) / (b.x - a.x); break;
                case 2: t = (r.min_z - a.z) / (b.z - a.z); break;
                default: t = (r.max_z - a.z) / (b.z - a.z); break;
            }
            return a + (b - a) * t;
        };
        Ring next;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Vec2 a = poly[i];
            const Vec2 b = poly[(i + 1) % poly.size()];
            if (inside(a)) {
                next.push_back(a);
                if (!inside(b)) next.push_back(cut(a, b));
            } else if (inside(b)) {
                next.push_back(cut(a, b));
            }
        }
        poly.swap(next);
    }
    // Slivers under 0.01 square metres are dropped as empty. A concave ring cut into several parts
    // stays one ring, joined along the border.
    if (poly.size() < 3 || std::abs(signed_area(poly)) < 0.01) return {};
    return poly;
}

// The ends are not extended, and a zero-length segment collapses to four equal points. For a
// positive half the winding has positive area, so pass it through oriented() where an outer
// outline is needed.
Ring segment_box(Vec2 a, Vec2 b, double half) {
    const Vec2 u = (b - a).normalized();
    const Vec2 n = u.left() * half;
    return {a + n, b + n, b - n, a - n};
}

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace citygen
