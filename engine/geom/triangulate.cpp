/*
 * Cuts a polygon into triangles by ear clipping, with cross products deciding every turn and side.
 * triangulate() keeps the indices of the corners not yet cut in remaining, asks is_ear() about one
 * corner at a time, and writes a triangle for each corner it removes until three are left. The
 * sign of signed_area2() is passed down to the tests so that both windings work.
 */
#include "engine/geom/triangulate.h"

#include <cmath>

namespace engine::geom {
namespace {

float cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Inside or on the edge of triangle abc, whose points run in the polygon's direction `sign`.
bool in_triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c, float sign) {
    return sign * cross(b - a, p - a) >= 0 && sign * cross(c - b, p - b) >= 0 && sign * cross(a - c, p - c) >= 0;
}

bool is_ear(std::span<const glm::vec2> pts, const std::vector<uint32_t>& remaining, size_t at, float sign) {
    const size_t count = remaining.size();
    // Adding count - 1 steps back without taking an unsigned index below zero.
    const uint32_t ia = remaining[(at + count - 1) % count];
    const uint32_t ib = remaining[at];
    const uint32_t ic = remaining[(at + 1) % count];
    const glm::vec2 a = pts[ia], b = pts[ib], c = pts[ic];
    if (sign * cross(b - a, c - b) <= 0) return false;  // reflex or flat corner
    for (const uint32_t k : remaining) {
        if (k == ia || k == ib || k == ic) continue;
        const glm::vec2 p = pts[k];
        // A different index can hold the same position as a corner, where an outline touches
        // itself. in_triangle() counts the border as inside, so without this such a point would
        // block the ear.
        if (p == a || p == b || p == c) continue;
        if (in_triangle(p, a, b, c, sign)) return false;
    }
    return true;
}

}  // namespace

float signed_area2(std::span<const glm::vec2> points) {
    float sum = 0;
    for (size_t i = 0, n = points.size(); i < n; ++i) sum += cross(points[i], points[(i + 1) % n]);
    return sum;
}

bool is_convex(std::span<const glm::vec2> points) {
    const size_t n = points.size();
    if (n < 3) return false;
    float sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2 a = points[i], b = points[(i + 1) % n], c = points[(i + 2) % n];
        const float turn = cross(b - a, c - b);
        // Nearly straight corners have no usable sign and are passed over. If that applies to
        // every corner, as with points on one line, the result is true.
        if (std::abs(turn) < 1e-6f) continue;
        if (sign == 0) sign = turn;
        else if ((turn > 0) != (sign > 0)) return false;
    }
    return true;
}

void triangulate(std::span<const glm::vec2> points, uint32_t base, std::vector<uint32_t>& out,
                 std::vector<uint32_t>& remaining) {
    const size_t n = points.size();
    if (n < 3) return;
    const float sign = signed_area2(points) >= 0 ? 1.0f : -1.0f;
    // Only the scratch list is cleared; out keeps its contents, so several polygons can share one
    // index list.
    remaining.clear();
    for (uint32_t i = 0; i < n; ++i) remaining.push_back(i);

    size_t at = 0;
    size_t misses = 0;
    while (remaining.size() > 3) {
        const size_t count = remaining.size();
        // A full turn without an ear only happens on degenerate or crossing outlines: clip
        // anyway so that the loop ends.
        if (is_ear(points, remaining, at, sign) || misses > count) {
            // Previous, current, next: the triangle keeps the polygon's winding.
            out.push_back(base + remaining[(at + count - 1) % count]);
            out.push_back(base + remaining[at]);
            out.push_back(base + remaining[(at + 1) % count]);
            remaining.erase(remaining.begin() + static_cast<ptrdiff_t>(at));
            // Removing a corner changes the angle at its neighbours, so the previous one may now
            // be an ear. The list has count - 1 entries by now: with count 5, at 0 goes to 3, the
            // last of four, and at 2 goes to 1.
            at = (at + count - 2) % (count - 1);  // look at the previous corner again
            misses = 0;
        } else {
            at = (at + 1) % count;
            ++misses;
        }
    }
    // The last three corners form the final triangle. A convex quad with base 10 gives 13, 10, 11
    // and then 11, 12, 13.
    for (const uint32_t k : remaining) out.push_back(base + k);
}

}  // namespace engine::geom
