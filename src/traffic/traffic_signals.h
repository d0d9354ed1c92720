#pragma once
// TrafficSignals: the fixed two-phase cycle of the signalled junctions. Signal junctions closer
// than GROUP_DISTANCE are grouped under one controller that switches them together; each
// controller starts its cycle at its own offset; each signalled entry edge of a group belongs to
// phase 0 (roughly parallel to the group's main entry) or phase 1. Lights are a pure function
// of the simulation clock. Built once over the graph, then read-only.

#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "src/traffic/road_graph.h"

namespace game {

class TrafficSignals {
public:
    enum class Light { GREEN = 0, AMBER = 1, RED = 2 };

    struct Controller {
        std::vector<int> nodes;    // junction ids of the group
        double offset = 0.0;       // s, in [0, CYCLE)
        glm::vec2 center{0.0F};    // mean position of the group's junctions
    };

    static constexpr double GROUP_DISTANCE = 30.0;  // m
    static constexpr double GREEN_0 = 26.0;         // s
    static constexpr double GREEN_1 = 20.0;         // s
    static constexpr double AMBER = 3.0;            // s
    static constexpr double ALL_RED = 2.0;          // s
    static constexpr double CYCLE = GREEN_0 + GREEN_1 + 2.0 * (AMBER + ALL_RED);  // 56 s

    // Rebuilds the controllers and phases from the graph and writes each junction's controller.
    void build(RoadGraph& graph);

    // The light at the end of the edge at simulation time `time` (s); GREEN when not signalled.
    [[nodiscard]] Light light(int edge_id, double time) const;
    // The light of a phase at controller time t in [0, CYCLE).
    [[nodiscard]] static Light light_at(int phase, double t);
    // s until the edge's light changes, in steps of 0.5 s, at most CYCLE.
    [[nodiscard]] double time_to_change(int edge_id, double time) const;

    [[nodiscard]] const std::vector<Controller>& controllers() const { return controllers_; }
    // Phase (0 or 1) of a signalled entry edge; -1 for any other edge.
    [[nodiscard]] int phase_of(int edge_id) const;
    // Controller index of a signalled entry edge; -1 for any other edge.
    [[nodiscard]] int controller_of(int edge_id) const;

private:
    void set_phases(const RoadGraph& graph, int controller);

    std::vector<Controller> controllers_;
    std::unordered_map<int, int> phase_of_;
    std::unordered_map<int, int> controller_of_;
};

}  // namespace game
