// Geometry along the edges of the road graph: points, directions, lanes and widths.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/traffic/road_graph.h"

namespace game {
namespace {

// A quarter turn in the plane: (1, 0) becomes (0, 1). Positive lane offsets lie on this side.
glm::vec2 right_of(glm::vec2 d) { return {-d.y, d.x}; }

// A zero vector stays zero instead of becoming NaN, so repeated polyline points yield a zero
// direction.
glm::vec2 unit(glm::vec2 v) {
    const float l = glm::length(v);
    return l > 0.0F ? v / l : glm::vec2(0.0F);
}

}  // namespace

std::span<const glm::vec2> RoadGraph::e_polyline(int i) const {
    // Edge i owns the points from eoff_[i] up to eoff_[i + 1]. The cumulative distances share
    // these offsets, so point k and distance k belong together.
    return {pts_.data() + eoff_[i], static_cast<size_t>(eoff_[i + 1] - eoff_[i])};
}

std::span<const float> RoadGraph::e_cum(int i) const {
    return {cum_.data() + eoff_[i], static_cast<size_t>(eoff_[i + 1] - eoff_[i])};
}

// The runs come from flatten_moves, so build_moves has to run first.
std::span<const int> RoadGraph::e_moves(int i) const { return list(emoff_, emv_, i); }

std::vector<int> RoadGraph::e_next_edges(int i) const {
    std::vector<int> out;
    for (int m : e_moves(i)) out.push_back(mto_[m]);
    return out;
}

std::span<const CrossingEntry> RoadGraph::e_crossings(int i) const {
    const auto it = crossings_.find(i);
    if (it == crossings_.end()) return {};
    return it->second;
}

std::span<const LineJoin> RoadGraph::e_joins(int i) const {
    const auto it = joins_.find(i);
    if (it == joins_.end()) return {};
    return it->second;
}

std::span<const float> RoadGraph::e_heights(int i) const {
    // Heights read as empty until set_heights has filled this edge, even though their zeroed
    // storage is already reserved.
    if (i < 0 || static_cast<size_t>(i) >= hset_.size() || hset_[i] == 0) return {};
    return {hstore_.data() + hoff_[i], static_cast<size_t>(hoff_[i + 1] - hoff_[i])};
}

int RoadGraph::height_samples(float length, float step) {
    // Intervals are rounded up and the end sample added: length 10 with step 4 gives 3 intervals
    // and 4 samples. Even a zero length gets 2.
    return std::max(1, static_cast<int>(std::ceil(length / std::max(step, 0.01F)))) + 1;
}

void RoadGraph::reserve_heights(float step) {
    // An unchanged step and edge count keep the heights already set; otherwise every edge is reset
    // to unset.
    if (step == height_step_ && hset_.size() == static_cast<size_t>(edge_count())) return;
    height_step_ = step;
    hoff_.assign(static_cast<size_t>(edge_count()) + 1, 0);
    for (int e = 0; e < edge_count(); ++e) hoff_[e + 1] = hoff_[e] + height_samples(elen_[e], step);
    hstore_.assign(static_cast<size_t>(hoff_.back()), 0.0F);
    hset_.assign(static_cast<size_t>(edge_count()), 0);
}

bool RoadGraph::set_heights(int i, std::span<const float> heights) {
    if (i < 0 || static_cast<size_t>(i) >= hset_.size()) return false;
    // The count must match what height_samples gave for the reserved step; a mismatch returns
    // false and writes nothing.
    if (heights.size() != static_cast<size_t>(hoff_[i + 1] - hoff_[i])) return false;
    std::copy(heights.begin(), heights.end(), hstore_.begin() + hoff_[i]);
    hset_[i] = 1;
    return true;
}

float RoadGraph::e_half_width(int i) const {
    const int total = elanes_[i] + eopp_[i] + ebus_[i] + eobus_[i];
    return static_cast<float>(total) * elw_[i] / 2.0F;
}

float RoadGraph::e_lane_offset(int i, float lane) const {
    const float w = elw_[i];
    const auto total = static_cast<float>(elanes_[i] + eopp_[i] + ebus_[i] + eobus_[i]);
    const auto left = static_cast<float>(eopp_[i] + eobus_[i]);
    // Across the road from the negative side come the opposing lanes, then this direction's lanes,
    // then its bus lanes. Lane 0 is the outermost ordinary lane. With 2 lanes, 1 opposing, no bus
    // lanes and width 3, lane 0 lies at 7.5 - 4.5 = 3 and lane 1 at 0.
    return (left + (static_cast<float>(elanes_[i]) - 1.0F - lane) + 0.5F) * w - total * w / 2.0F;
}

// The last segment whose start distance is at most s (the first below 0, the last beyond).
int RoadGraph::segment_at(int i, float s) const {
    const auto cum = e_cum(i);
    const int segments = static_cast<int>(cum.size()) - 1;
    // The search leaves out the final distance, so the edge's end stays in its last segment: with
    // distances 0, 5, 12, both s = 5 and s = 12 give segment 1. An edge needs at least two points.
    const auto it = std::upper_bound(cum.begin(), cum.begin() + segments, s);
    return std::clamp(static_cast<int>(it - cum.begin()) - 1, 0, segments - 1);
}

glm::vec2 RoadGraph::e_point(int i, float s) const {
    const int k = segment_at(i, s);
    const auto pts = e_polyline(i);
    const auto cum = e_cum(i);
    const float len = cum[k + 1] - cum[k];
    // Clamping pins s outside the edge to its end points, and a zero-length segment yields its
    // start.
    const float t = len > 0.0F ? std::clamp((s - cum[k]) / len, 0.0F, 1.0F) : 0.0F;
    return pts[k] + (pts[k + 1] - pts[k]) * t;
}

glm::vec2 RoadGraph::e_direction(int i, float s) const {
    const int k = segment_at(i, s);
    const auto pts = e_polyline(i);
    return unit(pts[k + 1] - pts[k]);
}

glm::vec2 RoadGraph::e_lane_point(int i, float s, float offset) const {
    const int k = segment_at(i, s);
    const auto pts = e_polyline(i);
    const auto cum = e_cum(i);
    const int last = static_cast<int>(pts.size()) - 2;
    glm::vec2 n = right_of(unit(pts[k + 1] - pts[k]));
    const float past = s - cum[k];
    const float before = cum[k + 1] - s;
    // Lanes turn over LANE_BLEND on each side of a corner, meeting on the mean normal.
    if (k > 0 && past < LANE_BLEND) {
        const glm::vec2 prev = right_of(unit(pts[k] - pts[k - 1]));
        // The own normal weighs 0.5 at the corner and 1 at LANE_BLEND from it. The segment on the
        // other side does the same, so the lane has no jump there.
        const float w = 0.5F + 0.5F * std::max(past, 0.0F) / LANE_BLEND;
        // A mean of two unit normals is shorter than 1, about 0.71 at a right angle; rescaling
        // keeps the full offset.
        n = unit(prev * (1.0F - w) + n * w);
    } else if (k < last && before < LANE_BLEND) {
        const glm::vec2 next = right_of(unit(pts[k + 2] - pts[k + 1]));
        const float w = 0.5F + 0.5F * std::max(before, 0.0F) / LANE_BLEND;
        n = unit(next * (1.0F - w) + n * w);
    }
    return e_point(i, s) + n * offset;
}

glm::vec2 RoadGraph::bezier(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float t) {
    const float u = 1.0F - t;
    return p0 * (u * u) + p1 * (2.0F * u * t) + p2 * (t * t);
}

glm::vec2 RoadGraph::bezier_dir(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float t) {
    const glm::vec2 d = (p1 - p0) * (2.0F * (1.0F - t)) + (p2 - p1) * (2.0F * t);
    // The derivative vanishes where p1 coincides with the end being sampled, so the chord from p0
    // to p2 gives the direction instead.
    if (glm::dot(d, d) <= 1e-8F) return unit(p2 - p0);
    return glm::normalize(d);
}

float RoadGraph::curve_length(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2) {
    float len = 0.0F;
    glm::vec2 prev = p0;
    for (int k = 1; k <= 6; ++k) {
        const glm::vec2 p = bezier(p0, p1, p2, static_cast<float>(k) / 6.0F);
        len += glm::length(p - prev);
        prev = p;
    }
    // Six chords slightly undercut a bent curve's true length. The floor keeps coincident points
    // from giving a length of zero.
    return std::max(len, 0.1F);
}

}  // namespace game
