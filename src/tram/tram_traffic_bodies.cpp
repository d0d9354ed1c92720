// Whether the bodies of two guided vehicles overlap: one rectangle per section in the
// horizontal plane, tested against each other by separating axes.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/tram/contracts/guided_vehicle.h"
#include "src/tram/tram_traffic.h"

namespace game {

namespace {

// Whether two convex quads, corners in order, share any point (touching counts).
bool quads_intersect(const TramTraffic::Rect& a, const TramTraffic::Rect& b) {
    // Two convex shapes are apart exactly when the normal of some edge of either one separates
    // them, so the edges of both quads have to be tried.
    for (const TramTraffic::Rect* r : {&a, &b}) {
        for (size_t k = 0; k < 4; ++k) {
            const glm::dvec2 edge = (*r)[(k + 1) % 4] - (*r)[k];
            // Left without normalising: both quads are projected onto the same axis and only the
            // order of the values counts, not their scale.
            const glm::dvec2 axis(-edge.y, edge.x);
            double a_lo = INFINITY, a_hi = -INFINITY, b_lo = INFINITY, b_hi = -INFINITY;
            for (const glm::dvec2& p : a) {
                const double d = glm::dot(p, axis);
                a_lo = std::min(a_lo, d);
                a_hi = std::max(a_hi, d);
            }
            for (const glm::dvec2& p : b) {
                const double d = glm::dot(p, axis);
                b_lo = std::min(b_lo, d);
                b_hi = std::max(b_hi, d);
            }
            // One separating axis settles it. Intervals 0 to 2 and 3 to 5 are apart because 2 < 3;
            // 0 to 2 and 2 to 4 touch and so do not separate.
            if (a_hi < b_lo || b_hi < a_lo) return false;
        }
    }
    return true;
}

}  // namespace

std::vector<TramTraffic::Rect> TramTraffic::body_rects(const GuidedVehicle& v, double shrink) {
    std::vector<Rect> out;
    const int count = v.part_count();
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    // The shrink comes off every side: a width of 2.4 with a shrink of 0.1 gives a half width of
    // 1.1, so the rectangle is 2.2 wide.
    const double w = v.width() / 2.0 - shrink;
    for (int i = 0; i < count; ++i) {
        const engine::Transform3D t = v.part_transform(i);
        const double l = v.part_length(i) / 2.0 - shrink;
        Rect r;
        // The corners go round the rectangle, with the length along local z. quads_intersect takes
        // neighbouring corners as edges, so another order would give it diagonals.
        const glm::dvec2 corners[4] = {{-w, -l}, {w, -l}, {w, l}, {-w, l}};
        for (size_t k = 0; k < 4; ++k) {
            const glm::vec3 p = t.xform(glm::vec3(static_cast<float>(corners[k].x), 0.0f, static_cast<float>(corners[k].y)));
            // The height is dropped after the transform, so a section on a slope gets its
            // shortened plan outline.
            r[k] = {p.x, p.z};
        }
        out.push_back(r);
    }
    return out;
}

bool TramTraffic::bodies_overlap(const GuidedVehicle& a, const GuidedVehicle& b, double shrink) {
    const int na = a.part_count(), nb = b.part_count();
    // Without sections there is no middle section to ask for below.
    if (na <= 0 || nb <= 0) return false;
    const glm::vec3 ma = a.part_transform(na / 2).origin, mb = b.part_transform(nb / 2).origin;
    // A cheap rejection before any rectangle is built. For lengths 30 and 20 the middle sections
    // may be up to 35 apart, while the two half lengths add up to only 25.
    const double reach = std::max(length_of(a), length_of(b)) + 5.0;
    if (glm::length(glm::dvec2(ma.x - mb.x, ma.z - mb.z)) > reach) return false;
    // The rectangles know nothing of height, so vehicles on different levels, as on a bridge and
    // under it, must be told apart here.
    if (std::abs(static_cast<double>(ma.y) - mb.y) > std::max(a.body_height(), b.body_height())) return false;
    const std::vector<Rect> ra = body_rects(a, shrink), rb = body_rects(b, shrink);
    for (const Rect& x : ra) {
        for (const Rect& y : rb) {
            if (quads_intersect(x, y)) return true;
        }
    }
    return false;
}

// Returns indices into `vehicles`, the smaller first, so each pair appears once. Null, parked and
// lineless entries are skipped but still count in the numbering.
std::vector<std::pair<int, int>> TramTraffic::overlapping_pairs(std::span<const GuidedVehicle* const> vehicles) {
    std::vector<std::pair<int, int>> out;
    const auto on_line = [](const GuidedVehicle* v) { return v != nullptr && !v->parked() && v->line() >= 0; };
    for (size_t i = 0; i < vehicles.size(); ++i) {
        if (!on_line(vehicles[i])) continue;
        for (size_t j = i + 1; j < vehicles.size(); ++j) {
            if (on_line(vehicles[j]) && bodies_overlap(*vehicles[i], *vehicles[j])) {
                out.emplace_back(static_cast<int>(i), static_cast<int>(j));
            }
        }
    }
    return out;
}

}  // namespace game
