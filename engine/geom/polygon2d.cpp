/*
 * Answers distance, area and containment questions in plain floating point, and leaves cutting and
 * widening of outlines to Clipper. That second group passes through to_path(), which turns metres
 * into scaled integers, and to_rings(), which turns the result back. intersection() and
 * difference() share clip(). An exception from Clipper is logged and gives an empty list.
 */
#include "engine/geom/polygon2d.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <polyclipping/clipper.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::geom {
namespace {

// Clipper works on integers: a tenth of a millimetre keeps city-sized coordinates exact enough.
constexpr double SCALE = 1e4;

ClipperLib::Path to_path(std::span<const glm::dvec2> ring) {
    ClipperLib::Path path;
    path.reserve(ring.size());
    for (const glm::dvec2 p : ring) {
        // One NaN or infinite coordinate empties the whole path, which the callers then treat like
        // a degenerate ring.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        // Rounds to the nearest unit instead of truncating: 1.23456 m becomes 12346 and comes back
        // as 1.2346 m.
        path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.x * SCALE)),
                        static_cast<ClipperLib::cInt>(std::llround(p.y * SCALE))});
    }
    return path;
}

std::vector<Ring> to_rings(const ClipperLib::Paths& paths) {
    std::vector<Ring> out;
    out.reserve(paths.size());
    for (const ClipperLib::Path& path : paths) {
        if (path.size() < 3) continue;
        Ring ring;
        ring.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path) {
            ring.emplace_back(static_cast<double>(p.X) / SCALE, static_cast<double>(p.Y) / SCALE);
        }
        out.push_back(std::move(ring));
    }
    return out;
}

std::vector<Ring> clip(std::span<const glm::dvec2> subject, std::span<const glm::dvec2> other,
                       ClipperLib::ClipType type) {
    std::vector<Ring> out;
    if (subject.size() < 3) return out;
    const ClipperLib::Path a = to_path(subject);
    const ClipperLib::Path b = to_path(other);
    if (a.size() < 3) return out;
    ClipperLib::Paths result;
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPath(a, ClipperLib::ptSubject, true);
        // A second ring that is too short or not finite is left out. A difference then yields the
        // subject with nothing removed, an intersection yields nothing.
        if (b.size() >= 3) clipper.AddPath(b, ClipperLib::ptClip, true);
        // With the non-zero rule a ring is filled whichever way it winds, so callers need not
        // orient their input.
        clipper.Execute(type, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    } catch (const std::exception& e) {
        log::warning("Polygones", engine::format("découpe impossible (%s)", e.what()));
        return out;
    }
    return to_rings(result);
}

}  // namespace

void Rect2::expand(glm::dvec2 p) {
    // The first point added to an empty rectangle replaces both corners, because min starts at
    // 1e300 and max at -1e300.
    min = glm::min(min, p);
    max = glm::max(max, p);
}

// A negative value shrinks, and can leave the rectangle empty: a side from 0 to 3 grown by -2 runs
// from 2 to 1.
Rect2 Rect2::grown(double by) const { return {min - glm::dvec2(by), max + glm::dvec2(by)}; }

// Edges count as inside here, unlike in intersects(), where touching is not enough.
bool Rect2::contains(glm::dvec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }

bool Rect2::intersects(const Rect2& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
}

double line_length(std::span<const glm::dvec2> line) {
    double sum = 0.0;
    for (size_t i = 0; i + 1 < line.size(); ++i) sum += glm::length(line[i + 1] - line[i]);
    return sum;
}

double signed_area(std::span<const glm::dvec2> ring) {
    double sum = 0.0;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const glm::dvec2 a = ring[i];
        // The modulo adds the closing edge from the last point to the first. For (0, 0), (2, 0),
        // (2, 2), (0, 2) the terms are 0, 4, 4 and 0, so the area is 4.
        const glm::dvec2 b = ring[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * sum;
}

double segment_distance(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
    const glm::dvec2 ab = b - a;
    const double len2 = glm::dot(ab, ab);
    // t is the place of the nearest point along the segment, clamped to its ends. For a = (0, 0),
    // b = (4, 0) and p = (5, 1) it is 20 / 16 = 1.25, cut to 1, so the distance is measured to b.
    // The length test avoids dividing by zero when a equals b.
    const double t = len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    return glm::length(p - (a + ab * t));
}

double ring_distance(std::span<const glm::dvec2> ring, glm::dvec2 p) {
    if (ring.size() >= 3 && point_in_polygon(ring, p)) return 0.0;
    double best = std::numeric_limits<double>::infinity();
    // Also holds for one or two points: the wrap then gives a zero-length segment or the same
    // segment twice.
    for (size_t i = 0; i < ring.size(); ++i) best = std::min(best, segment_distance(p, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

bool point_in_polygon(std::span<const glm::dvec2> ring, glm::dvec2 p) {
    bool inside = false;
    // j trails i by one and starts at the last point, which brings in the closing edge. For an
    // empty ring n - 1 wraps round, but the loop body does not run.
    for (size_t i = 0, n = ring.size(), j = n - 1; i < n; j = i++) {
        const glm::dvec2 a = ring[i];
        const glm::dvec2 b = ring[j];
        // Counts the edges crossed by a ray from p towards +x. Comparing with > on both ends makes
        // a vertex at p's height belong to one side, so the ray does not count it twice, and it
        // skips horizontal edges, for which the division would be by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

Rect2 bounds_of(std::span<const glm::dvec2> ring) {
    Rect2 r;
    for (const glm::dvec2 p : ring) r.expand(p);
    return r;
}

std::vector<Ring> intersection(std::span<const glm::dvec2> subject, std::span<const glm::dvec2> clip_ring) {
    if (clip_ring.size() < 3) return {};
    return clip(subject, clip_ring, ClipperLib::ctIntersection);
}

std::vector<Ring> difference(std::span<const glm::dvec2> subject, std::span<const glm::dvec2> hole) {
    return clip(subject, hole, ClipperLib::ctDifference);
}

std::vector<Ring> offset(std::span<const glm::dvec2> ring, double distance) {
    std::vector<Ring> out;
    const ClipperLib::Path path = to_path(ring);
    if (path.size() < 3 || !std::isfinite(distance)) return out;
    ClipperLib::Paths result;
    try {
        // A corner whose mitre would reach further than 4 times the distance is squared off.
        ClipperLib::ClipperOffset grow(4.0);
        grow.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        // The distance needs the same scale as the coordinates: 0.5 m is 5000 units. A negative
        // distance shrinks the ring.
        grow.Execute(result, distance * SCALE);
    } catch (const std::exception& e) {
        log::warning("Polygones", engine::format("élargissement impossible (%s)", e.what()));
        return out;
    }
    out = to_rings(result);
    // Clipper's order can mix holes with outlines; the partition puts the positive areas first and
    // keeps the order within both groups.
    std::stable_partition(out.begin(), out.end(), [](const Ring& r) { return signed_area(r) > 0.0; });
    return out;
}

std::vector<Ring> band(std::span<const glm::dvec2> line, double half_width, double arc_tolerance) {
    std::vector<Ring> out;
    const ClipperLib::Path path = to_path(line);
    // Written as a negated comparison so that a NaN width is refused too. One point is enough
    // here: its band is a disc.
    if (path.empty() || !(half_width > 0.0) || !std::isfinite(half_width)) return out;
    ClipperLib::Paths result;
    try {
        // The tolerance is in scaled units as well, so 0.05 m becomes 500; values under 1 mm are
        // raised to 1 mm. The mitre limit has no effect on round joins.
        ClipperLib::ClipperOffset grow(2.0, std::max(arc_tolerance, 0.001) * SCALE);
        grow.AddPath(path, ClipperLib::jtRound, ClipperLib::etOpenRound);
        grow.Execute(result, half_width * SCALE);
    } catch (const std::exception& e) {
        log::warning("Polygones", engine::format("bande impossible (%s)", e.what()));
        return out;
    }
    out = to_rings(result);
    std::stable_partition(out.begin(), out.end(), [](const Ring& r) { return signed_area(r) > 0.0; });
    return out;
}

}  // namespace engine::geom
