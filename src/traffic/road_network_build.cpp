/*
 * Builds the road graph and its signals off the main thread and hands them over together. start()
 * submits the work, the worker fills a shared slot, and poll() has to be called until it returns
 * true, because that is where the slot moves into result_ and finished_ is set.
 */
#include "src/traffic/road_network_build.h"

#include <chrono>

#include "engine/jobs/worker_pool.h"

namespace game {

RoadNetworkBuild::~RoadNetworkBuild() {
    if (task_.valid() && !task_.is_done()) task_.wait();
}

RoadNetworkBuild::Result RoadNetworkBuild::build_now(const GpsRect& area) {
    const auto t0 = std::chrono::steady_clock::now();
    Result r;
    r.graph = RoadGraph::load_default(area);
    r.signals = std::make_shared<TrafficSignals>();
    r.signals->build(*r.graph);
    r.build_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

void RoadNetworkBuild::start(const GpsRect& area) {
    if (task_.valid()) return;
    slot_ = std::make_shared<Result>();
    // The lambda holds its own share of the slot and a copy of the area, so it uses neither `this`
    // nor the caller's rectangle.
    task_ = engine::jobs::WorkerPool::shared().submit(TASK, [slot = slot_, area] { *slot = build_now(area); });
}

bool RoadNetworkBuild::poll() {
    if (finished_) return true;
    if (!task_.valid() || !task_.is_done()) return false;
    task_.wait();
    result_ = std::move(*slot_);
    slot_.reset();
    // A task dropped unrun leaves no graph: count it as an empty one.
    if (!result_.graph) {
        result_.graph = std::make_shared<RoadGraph>();
        result_.signals = std::make_shared<TrafficSignals>();
    }
    finished_ = true;
    return true;
}

bool RoadNetworkBuild::ready() const { return finished_ && result_.graph && result_.graph->edge_count() > 0; }

}  // namespace game
