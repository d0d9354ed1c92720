/*
 * Finds the parts of a kerb segment that no other road's carriageway covers. The constructor turns
 * each segment of a driven road into a flat rectangle, a Lane. free_stretches keeps the lanes near
 * the kerb, samples the kerb piece by piece against them through inside, and joins neighbouring
 * free pieces into stretches. The list of near lanes is a member reused between calls, which is
 * why calls must not overlap.
 */
#include "src/systems/carriageway_cover.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

bool CarriagewayCover::is_path(engine::map::RoadKind kind) {
    using K = engine::map::RoadKind;
    // Any kind not listed here counts as driven and cuts kerbs.
    return kind == K::pedestrian || kind == K::footway || kind == K::cycleway || kind == K::path || kind == K::steps;
}

CarriagewayCover::CarriagewayCover(const engine::map::TileData& data) {
    layers_.reserve(data.roads.size());
    for (size_t i = 0; i < data.roads.size(); ++i) {
        const engine::map::TileRoad& road = data.roads[i];
        // Stored before paths are left out, so that layers_ keeps the same indices as the tile's
        // roads.
        layers_.push_back(road.layer);
        if (is_path(road.kind)) continue;
        const double half = std::max(road.width, 1.0F) * 0.5;
        for (size_t k = 0; k + 1 < road.points.size(); ++k) {
            const glm::dvec2 a(road.points[k].x, road.points[k].z), b(road.points[k + 1].x, road.points[k + 1].z);
            const double length = glm::length(b - a);
            // Repeated points have no direction, and dividing by their length would spoil the unit
            // vector.
            if (length < 1e-6) continue;
            Lane l;
            l.a = a;
            l.along = (b - a) / length;
            l.length = length;
            l.half = half;
            l.lo = glm::min(a, b) - glm::dvec2(half);
            l.hi = glm::max(a, b) + glm::dvec2(half);
            l.road = i;
            l.layer = road.layer;
            lanes_.push_back(l);
        }
    }
}

bool CarriagewayCover::inside(const Lane& l, glm::dvec2 p) {
    const glm::dvec2 d = p - l.a;
    const double u = glm::dot(d, l.along);
    // As along has length 1, this cross product is the signed distance from the centre line. A 6 m
    // road has half = 3, so points count as inside below 2.9 m.
    const double v = l.along.x * d.y - l.along.y * d.x;
    return u >= 0.0 && u <= l.length && std::abs(v) < l.half - MARGIN;
}

void CarriagewayCover::free_stretches(std::vector<glm::dvec2>& out, const KerbSegment& kerb, size_t road) const {
    // An index beyond the tile's roads is treated as level 0, and then no lane is left out as the
    // kerb's own.
    const int layer = road < layers_.size() ? layers_[road] : 0;
    glm::dvec2 lo = glm::min(glm::min(glm::min(kerb.e1, kerb.e2), glm::min(kerb.f1, kerb.f2)), glm::min(kerb.o1, kerb.o2));
    glm::dvec2 hi = glm::max(glm::max(glm::max(kerb.e1, kerb.e2), glm::max(kerb.f1, kerb.f2)), glm::max(kerb.o1, kerb.o2));
    // Only the lanes near the segment are tried.
    std::vector<const Lane*>& near = near_;
    near.clear();
    for (const Lane& l : lanes_) {
        if (l.road == road || l.layer != layer) continue;
        if (l.hi.x < lo.x || l.lo.x > hi.x || l.hi.y < lo.y || l.lo.y > hi.y) continue;
        near.push_back(&l);
    }
    if (near.empty()) {
        out.emplace_back(0.0, 1.0);
        return;
    }
    // Rounding up keeps pieces at or below STEP: 1.1 m gives 5 pieces of 0.22 m. A segment without
    // length still gets one.
    const int pieces = std::max(1, static_cast<int>(std::ceil(glm::length(kerb.e2 - kerb.e1) / STEP)));
    // Start of the open free stretch; negative means none is open.
    double from = -1.0;
    for (int k = 0; k < pieces; ++k) {
        const double t = (k + 0.5) / pieces;
        const glm::dvec2 e = glm::mix(kerb.e1, kerb.e2, t);
        const glm::dvec2 f = glm::mix(kerb.f1, kerb.f2, t);
        // The kerb, and the sidewalk behind it up to its middle: a sidewalk whose far side merely
        // touches the next street's edge keeps its kerb.
        const glm::dvec2 mid = (e + glm::mix(kerb.o1, kerb.o2, t)) * 0.5;
        // Tests the kerb's foot, its edge, and points a quarter and half of the way across the
        // sidewalk.
        const bool covered = std::any_of(near.begin(), near.end(), [e, f, mid](const Lane* l) {
            return inside(*l, e) || inside(*l, f) || inside(*l, (e + mid) * 0.5) || inside(*l, mid);
        });
        const double start = static_cast<double>(k) / pieces;
        if (!covered && from < 0.0) from = start;
        // With 4 pieces and only the third covered, this closes 0 to 0.5; the last piece opens
        // 0.75, which is closed at 1 after the loop.
        if (covered && from >= 0.0) {
            out.emplace_back(from, start);
            from = -1.0;
        }
    }
    if (from >= 0.0) out.emplace_back(from, 1.0);
}

}  // namespace game
