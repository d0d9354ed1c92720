/*
 * Turns a list of edge ids into a polyline by sampling each edge at its lane offset, then the
 * junction curve to the next edge, with every point passing through one spacing filter. A separate
 * test walks any finished polyline and sums its turning over a short stretch.
 */
#include "src/traffic/lane_path.h"

#include <glm/geometric.hpp>
#include <algorithm>
#include <cmath>

#include "src/traffic/lane_fit.h"
#include "src/traffic/road_graph.h"

namespace game {

namespace {

// Kept only when farther than half a step from the last point kept.
void keep(std::vector<glm::vec2>& out, glm::vec2 p) {
    // With STEP at 2 m, a point within 1 m of the last one kept is dropped, even the end point at
    // s1.
    if (out.empty() || glm::length(p - out.back()) > LanePath::STEP / 2.0F) out.push_back(p);
}

float signed_turn(glm::vec2 a, glm::vec2 b) { return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y); }

}  // namespace

float LanePath::lane_offset(float lane0, double drawn_width) {
    if (!std::isfinite(drawn_width)) return lane0;
    // A 5 m road gives 2.5 - 0.9 - 0.2 = 1.4, so an offset of 2 becomes 1.4; below 2.2 m the cap
    // is 0 and the car takes the centre line.
    const auto cap = static_cast<float>(std::max(drawn_width / 2.0 - HALF_CAR - EDGE_MARGIN, 0.0));
    return std::clamp(lane0, -cap, cap);
}

std::vector<glm::vec2> LanePath::along(const RoadGraph& graph, std::span<const int> edges, float s0, float s1,
                                       const DrawnWidth& drawn_width) {
    std::vector<glm::vec2> out;
    for (size_t k = 0; k < edges.size(); ++k) {
        const int e = edges[k];
        if (e < 0 || e >= graph.edge_count()) continue;
        const bool last = k + 1 == edges.size();
        const float from = k == 0 ? s0 : graph.e_start_at(e);
        const float to = last ? s1 : graph.e_stop_at(e);
        const double width = drawn_width ? drawn_width(e) : LaneFit::drawn_width(graph.e_osm_id(e));
        const float offset = lane_offset(graph.e_lane_offset(e, 0.0F), width);
        const float span = to - from;
        if (span > 0.0F) {
            // A 5 m span gives 3 equal steps, so both ends are sampled and no step exceeds STEP.
            const int n = std::max(static_cast<int>(std::ceil(span / STEP)), 1);
            for (int i = 0; i <= n; ++i) {
                keep(out, graph.e_lane_point(e, from + span * static_cast<float>(i) / static_cast<float>(n), offset));
            }
        } else {
            // When the range is empty or reversed, its midpoint stands for the edge.
            keep(out, graph.e_lane_point(e, (from + to) / 2.0F, offset));
        }
        if (last) break;
        const int move = graph.move_between_id(e, edges[k + 1]);
        // Without a move the polyline joins the next edge straight.
        if (move < 0) continue;
        // The curve's ends are left out, since the edges beside it supply them; at least 2 steps
        // leave one inner point.
        const int m = std::max(static_cast<int>(std::ceil(graph.m_length(move) / STEP)), 2);
        for (int i = 1; i < m; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(m);
            keep(out, RoadGraph::bezier(graph.m_p0(move), graph.m_p1(move), graph.m_p2(move), t));
        }
    }
    return out;
}

bool LanePath::has_tight_turn(std::span<const glm::vec2> route) {
    const int count = static_cast<int>(route.size());
    for (int i = 1; i + 1 < count; ++i) {
        // The sum is signed, so the two halves of an S-bend cancel while a U-turn adds up.
        float turn = 0.0F;
        float length = 0.0F;
        for (int k = i; k < count - 1 && length < TIGHT_SPAN; ++k) {
            const glm::vec2 before = route[static_cast<size_t>(k)] - route[static_cast<size_t>(k - 1)];
            const glm::vec2 after = route[static_cast<size_t>(k + 1)] - route[static_cast<size_t>(k)];
            turn += signed_turn(before, after);
            length += glm::length(after);
        }
        if (std::abs(turn) > TIGHT_TURN) return true;
    }
    return false;
}

}  // namespace game
