#pragma once
// RoadNetworkBuild: builds the shared road graph and its signal plan on the worker task
// "graphe routier", for the traffic node to publish. The network is ready only when the graph
// it built has edges: a missing, empty or unreadable road graph file never counts as a network.

#include <memory>

#include "engine/jobs/task_handle.h"
#include "src/systems/play_zone.h"
#include "src/traffic/road_graph.h"
#include "src/traffic/traffic_signals.h"

namespace game {

class RoadNetworkBuild {
public:
    // What the task hands over once joined.
    struct Result {
        std::shared_ptr<RoadGraph> graph;          // never null once finished
        std::shared_ptr<TrafficSignals> signals;   // built over `graph`
        double build_ms = 0.0;                     // ms of the task
    };

    static constexpr const char* TASK = "graphe routier";

    RoadNetworkBuild() = default;
    // Waits for a task still running.
    ~RoadNetworkBuild();
    RoadNetworkBuild(const RoadNetworkBuild&) = delete;
    RoadNetworkBuild& operator=(const RoadNetworkBuild&) = delete;

    // Main thread: starts the task over the play area `area` (empty: every road). Once only.
    void start(const GpsRect& area);
    // Main thread, once per frame: true once the task has finished and been joined.
    bool poll();
    [[nodiscard]] bool started() const { return task_.valid(); }
    [[nodiscard]] bool finished() const { return finished_; }
    // Finished with a graph that has edges.
    [[nodiscard]] bool ready() const;
    // Meaningful once finished.
    [[nodiscard]] const Result& result() const { return result_; }

    // The work of the task, run where it is called (the task, benchmarks).
    [[nodiscard]] static Result build_now(const GpsRect& area);

private:
    engine::jobs::TaskHandle task_;
    std::shared_ptr<Result> slot_;  // written by the task only, read once it is done
    Result result_;
    bool finished_ = false;
};

}  // namespace game
