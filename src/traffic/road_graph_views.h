#pragma once
// The view objects of the road graph, for callers on the main thread that prefer objects to
// ids. A view copies its item's columns when made and reads the live lists through its graph;
// after RoadGraph::release() its `g` is null and the live lists read as empty.

#include <memory>
#include <vector>

#include "src/traffic/road_graph.h"

namespace game {

struct RoadGraph::Move {
    const RoadGraph* g = nullptr;  // the graph, null once released
    int id = -1;
    int from_edge = -1;
    int to_edge = -1;
    int node = -1;
    int turn = 0;                  // -1 left, 0 straight, 1 right, 2 U-turn
    glm::vec2 p0{0.0F}, p1{0.0F}, p2{0.0F};  // the curve from the in-edge's lane 0 to the out-edge's
    float length = 0.0F;           // m, of the curve

    [[nodiscard]] bool conflicts_with(const Move& other) const { return g && g->conflict(id, other.id); }
};

struct RoadGraph::Edge {
    const RoadGraph* g = nullptr;  // the graph, null once released
    int id = -1;
    int a = -1, b = -1;            // start and end junction
    float length = 0.0F;           // m
    float trim0 = 0.0F, trim1 = 0.0F;  // m, set-backs from the start and end junctions
    int lanes = 0, opp_lanes = 0, bus = 0, opp_bus = 0;
    float lane_w = 0.0F;           // m
    float speed = 0.0F;            // m/s
    int rank = 0;
    uint8_t flags = 0;
    EdgeControl control = EdgeControl::NONE;
    int reverse = -1;
    int64_t osm_id = 0;
    float weight = 0.0F;           // spawn weight

    // The moves leaving the edge's end, made once per view.
    [[nodiscard]] const std::vector<std::shared_ptr<const Move>>& moves() const;
    [[nodiscard]] std::span<const CrossingEntry> crossings() const { return g ? g->e_crossings(id) : std::span<const CrossingEntry>{}; }
    [[nodiscard]] std::span<const LineJoin> joins() const { return g ? g->e_joins(id) : std::span<const LineJoin>{}; }
    [[nodiscard]] float start_at() const { return trim0; }
    [[nodiscard]] float stop_at() const { return length - trim1; }
    [[nodiscard]] bool is_ring() const { return (flags & road_flag::ROUNDABOUT) != 0; }
    [[nodiscard]] bool is_axis() const { return (flags & road_flag::AXIS) != 0; }
    [[nodiscard]] float half_width() const { return g ? g->e_half_width(id) : 0.0F; }
    [[nodiscard]] float lane_offset(float lane) const { return g ? g->e_lane_offset(id, lane) : 0.0F; }
    [[nodiscard]] glm::vec2 point(float s) const { return g ? g->e_point(id, s) : glm::vec2(0.0F); }
    [[nodiscard]] glm::vec2 direction(float s) const { return g ? g->e_direction(id, s) : glm::vec2(0.0F); }
    [[nodiscard]] glm::vec2 lane_point(float s, float offset) const { return g ? g->e_lane_point(id, s, offset) : glm::vec2(0.0F); }

    mutable std::vector<std::shared_ptr<const Move>> moves_cache;  // filled on the first moves()
    mutable bool moves_made = false;
};

struct RoadGraph::Junction {
    const RoadGraph* g = nullptr;  // the graph, null once released
    int id = -1;
    glm::vec2 pos{0.0F};
    std::vector<int> in_edges, out_edges, near;
    bool pass_through = false;

    // Its moves, made at each call.
    [[nodiscard]] std::vector<std::shared_ptr<const Move>> moves() const;
    [[nodiscard]] int controller() const { return g ? g->node_controller(id) : -1; }
};

}  // namespace game
