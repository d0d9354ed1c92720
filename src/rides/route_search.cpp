/*
 * Finds the cheapest chain of directed edges between two edges with A*. `build` must run first and
 * keeps a pointer to the graph, which has to outlive the searches. Each search reuses the same
 * arrays, its id in `stamp_` marking the entries it has written.
 */
#include "src/rides/route_search.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {
namespace {

// The floor of 0.5 keeps a zero speed from dividing by zero.
double travel_time(const RoadGraph& g, int e) { return g.e_length(e) / std::max(static_cast<double>(g.e_speed(e)), 0.5); }

}  // namespace

void RouteSearch::build(const RoadGraph& graph) {
    graph_ = &graph;
    const int n = graph.edge_count();
    vmax_ = 1.0;
    for (int e = 0; e < n; ++e) vmax_ = std::max(vmax_, static_cast<double>(graph.e_speed(e)));
    weight_.resize(n);
    pos_.resize(n);
    for (int e = 0; e < n; ++e) {
        pos_[e] = glm::dvec2(graph.node_position(graph.e_to(e)));
        const double chord = glm::length(glm::dvec2(graph.node_position(graph.e_to(e))) - glm::dvec2(graph.node_position(graph.e_from(e))));
        // For length 100, speed 10, top speed 20 and chord 80: 10 s become 200 m, so the weight is
        // 2.5. The floor of 1 keeps the straight-line estimate from exceeding the real cost.
        weight_[e] = chord <= 0.01 ? 1.0 : std::max(travel_time(graph, e) * vmax_ / chord, 1.0);
    }
    cost_.assign(n, 0.0);
    came_.assign(n, -1);
    stamp_.assign(n, 0);
    closed_.assign(n, 0);
    built_ = true;
}

bool RouteSearch::search(int start, int goal, std::vector<int>& chain) {
    chain.clear();
    if (!built_ || start < 0 || goal < 0 || start >= static_cast<int>(pos_.size()) || goal >= static_cast<int>(pos_.size())) {
        return false;
    }
    if (++search_id_ == 0) {  // the stamps wrapped: start them afresh
        std::fill(stamp_.begin(), stamp_.end(), 0U);
        search_id_ = 1;
    }
    const glm::dvec2 target = pos_[goal];
    auto later = [](const Open& a, const Open& b) { return a.f > b.f; };
    auto touch = [&](int e, double g, int from) {
        stamp_[e] = search_id_;
        cost_[e] = g;
        came_[e] = from;
        closed_[e] = 0;
    };
    heap_.clear();
    touch(start, 0.0, -1);
    heap_.push_back({glm::length(pos_[start] - target), start});
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        const int x = heap_.back().edge;
        heap_.pop_back();
        // An edge is pushed again when a cheaper way to it is found; its older entries are skipped
        // here.
        if (closed_[x] != 0) continue;
        closed_[x] = 1;
        if (x == goal) break;
        for (int m : graph_->e_moves(x)) {
            const int y = graph_->m_to(m);
            const double g = cost_[x] + glm::length(pos_[y] - pos_[x]) * weight_[y];
            if (stamp_[y] == search_id_ && (closed_[y] != 0 || cost_[y] <= g)) continue;
            touch(y, g, x);
            heap_.push_back({g + glm::length(pos_[y] - target), y});
            std::push_heap(heap_.begin(), heap_.end(), later);
        }
    }
    // The stamp is checked too, since `closed_` may still hold an earlier search's flag.
    if (stamp_[goal] != search_id_ || closed_[goal] == 0) return false;
    // The start's `came_` of -1 ends the walk; equal start and goal give a chain of one edge.
    for (int e = goal; e >= 0; e = came_[e]) chain.push_back(e);
    std::reverse(chain.begin(), chain.end());
    return true;
}

}  // namespace game
