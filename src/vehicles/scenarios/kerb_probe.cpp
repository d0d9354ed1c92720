/*
 * Decides whether a point, or either flank of a car, is on a road by its distance to the centre
 * lines. The constructor copies the roads into lanes and enters each segment in every grid cell
 * that its widened box touches. Thanks to that widening, on_road can read the one cell holding the
 * point and still meet every segment close enough to count.
 */
#include "src/vehicles/scenarios/kerb_probe.h"

#include <glm/geometric.hpp>
#include <algorithm>
#include <cmath>

#include "engine/geom/polygon2d.h"
#include "engine/map/tile_data.h"

namespace game {

namespace {

float distance_to_segment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    return static_cast<float>(engine::geom::segment_distance(p, a, b));
}

// Kinds are ruled out one by one, so a RoadKind not listed here counts as a carriageway.
bool carriageway(engine::map::RoadKind kind) {
    using K = engine::map::RoadKind;
    return kind != K::pedestrian && kind != K::footway && kind != K::cycleway && kind != K::path && kind != K::steps;
}

}  // namespace

KerbProbe::KerbProbe(std::span<const KerbRoad> roads) {
    for (size_t r = 0; r < roads.size(); ++r) {
        if (roads[r].points.size() < 2) continue;
        lanes_.push_back({roads[r].points, roads[r].width / 2.0F, static_cast<int>(r)});
        // Not the road's index: a road with under two points gets no lane, and later lane numbers
        // fall behind.
        const int lane = static_cast<int>(lanes_.size()) - 1;
        for (int i = 0; i + 1 < static_cast<int>(roads[r].points.size()); ++i) register_segment(lane, i);
    }
}

KerbProbe KerbProbe::from_tile(const engine::map::TileData& tile) {
    std::vector<KerbRoad> roads;
    for (const engine::map::TileRoad& road : tile.roads) {
        if (!carriageway(road.kind)) continue;
        KerbRoad r;
        r.width = road.width;
        for (const engine::map::TilePoint& p : road.points) r.points.emplace_back(p.x, p.z);
        roads.push_back(std::move(r));
    }
    return KerbProbe(roads);
}

void KerbProbe::register_segment(int lane, int index) {
    const Lane& l = lanes_[static_cast<size_t>(lane)];
    const glm::vec2 a = l.points[static_cast<size_t>(index)];
    const glm::vec2 b = l.points[static_cast<size_t>(index) + 1];
    const float grow = l.half + EDGE_TOL;
    // With half 3 and x from 10 to 14 the box spans 6.95 to 17.05, so columns 0 and 1. The floor
    // keeps negative coordinates out of cell 0.
    const int x0 = static_cast<int>(std::floor((std::min(a.x, b.x) - grow) / CELL));
    const int x1 = static_cast<int>(std::floor((std::max(a.x, b.x) + grow) / CELL));
    const int z0 = static_cast<int>(std::floor((std::min(a.y, b.y) - grow) / CELL));
    const int z1 = static_cast<int>(std::floor((std::max(a.y, b.y) + grow) / CELL));
    for (int x = x0; x <= x1; ++x) {
        for (int z = z0; z <= z1; ++z) grid_[cell_key(x, z)].push_back({lane, index});
    }
}

bool KerbProbe::on_road(glm::vec2 q) const {
    const auto it = grid_.find(cell_key(static_cast<int>(std::floor(q.x / CELL)), static_cast<int>(std::floor(q.y / CELL))));
    if (it == grid_.end()) return false;
    for (const Segment& s : it->second) {
        const Lane& l = lanes_[static_cast<size_t>(s.lane)];
        const glm::vec2 a = l.points[static_cast<size_t>(s.index)];
        const glm::vec2 b = l.points[static_cast<size_t>(s.index) + 1];
        if (distance_to_segment(q, a, b) <= l.half + EDGE_TOL) return true;
    }
    return false;
}

bool KerbProbe::flank_off_road(glm::vec2 c, glm::vec2 d) const {
    const float len = glm::length(d);
    // Without a direction there are no flanks, so the point itself decides.
    if (len < 1e-6F) return !on_road(c);
    const glm::vec2 across = glm::vec2(-d.y, d.x) / len * HALF_CAR;
    // Driving along a 6 m road, 2.5 m off its centre line, puts the outer flank at 3.4 m, past the
    // 3.05 m limit.
    return !on_road(c + across) || !on_road(c - across);
}

}  // namespace game
