#pragma once
// RouteSearch: the A* search graph of a ride router. One point per directed edge, at its end
// junction, weighted so that a step costs the edge's driving time scaled to metres at the
// graph's top speed (never less than its chord); a one-way link from each edge to the out-edge
// of each of its moves. Not thread-safe: its router holds its lock around every use.

#include <vector>

#include <glm/vec2.hpp>

#include "src/traffic/road_graph.h"

namespace game {

class RouteSearch {
public:
    // Built once, from a graph that never changes afterwards.
    void build(const RoadGraph& graph);
    [[nodiscard]] bool built() const { return built_; }
    [[nodiscard]] double vmax() const { return vmax_; }      // m/s
    [[nodiscard]] double weight(int e) const { return weight_[e]; }

    // The chain of edge ids from `start` to `goal`, both included, into `chain`; false (and an
    // empty chain) when the goal cannot be reached.
    bool search(int start, int goal, std::vector<int>& chain);

private:
    struct Open {
        double f = 0.0;
        int edge = -1;
    };

    const RoadGraph* graph_ = nullptr;
    bool built_ = false;
    double vmax_ = 1.0;
    std::vector<double> weight_;
    std::vector<glm::dvec2> pos_;
    // Per-search state, kept between searches; `stamp_` tells which entries belong to this one.
    std::vector<double> cost_;
    std::vector<int> came_;
    std::vector<uint32_t> stamp_;
    std::vector<uint8_t> closed_;
    std::vector<Open> heap_;
    uint32_t search_id_ = 0;
};

}  // namespace game
